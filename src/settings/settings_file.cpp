/*
 * Reads and writes settings.json. load_settings looks at the file's stamp on every call, answers
 * from a process-wide cache when a settled stamp still matches, and otherwise reads the file with
 * a size cap and parses it with strict per-key readers; any rule broken fails the whole parse. A
 * file that will not parse, or is too large, is set aside and noted so settings_set_aside_notice
 * can tell the user, and the defaults are used instead. settings_to_json gives the single shape
 * written, in pretty form by save_settings and compact form by serialize_settings. Callers doing a
 * read-change-write hold lock_settings_file; the cache and the set-aside record each have their
 * own mutex.
 */
#include "settings/settings_file.h"

#include <cerrno>
#include <limits>
#include <map>

#include "platform/app_folders.h"
#include "platform/file_ids.h"
#include "platform/file_stamp.h"
#include "stores/store_file.h"
#include "stores/store_json.h"

namespace glimbra {

namespace {

namespace fs = std::filesystem;

// Each reader returns false when the value breaks the key's rule.
template <class T>
bool read_value(const Json& value, T& out) {
  std::optional<T> read = json_as<T>(value);
  // On a failed conversion `out` is left untouched and the caller's parse fails.
  if (!read) return false;
  out = std::move(*read);
  return true;
}

// null stands for "not set".
template <class T>
bool read_optional(const Json& value, std::optional<T>& out) {
  // null leaves the field as it was, which for a fresh Settings is unset.
  if (value.is_null()) return true;
  // A value of the wrong type resets the field to unset and fails the parse.
  out = json_as<T>(value);
  return out.has_value();
}

template <class Enum>
bool read_optional_enum(const Json& value, std::optional<Enum>& out,
                        std::optional<Enum> (*from_name)(std::string_view)) {
  if (value.is_null()) return true;
  // The value must be a string naming a known enum value; an unknown name fails the whole parse,
  // not just this key.
  if (!value.is_string()) return false;
  out = from_name(value.get_ref<const std::string&>());
  return out.has_value();
}

// The system takes a path up to its first NUL, so a text holding one would name some other folder.
bool read_folder(const Json& value, std::optional<std::string>& out) {
  return read_optional(value, out) && (!out || out->find('\0') == std::string::npos);
}

bool read_optional_u32(const Json& value, std::optional<std::uint32_t>& out) {
  if (value.is_null()) return true;
  // Negative and fractional numbers are not unsigned JSON numbers, so they fail; so does
  // 4294967296, one above the 32-bit maximum, below.
  if (!value.is_number_unsigned()) return false;
  const auto number = value.get<std::uint64_t>();
  if (number > std::numeric_limits<std::uint32_t>::max()) return false;
  out = static_cast<std::uint32_t>(number);
  return true;
}

bool read_milestones(const Json& value, std::vector<Milestone>& out) {
  // null is not accepted here: a milestones key must hold an array, possibly empty.
  if (!value.is_array()) return false;
  for (const Json& item : value) {
    if (!item.is_string()) return false;
    const auto milestone = milestone_identifier(item.get_ref<const std::string&>());
    if (!milestone) return false;
    // Milestones are appended in file order, duplicates kept as given.
    out.push_back(*milestone);
  }
  return true;
}

// {"resolvedPath", "mountPoint"} with "serial" as 16 lower-case hexadecimal digits, left out for none; null for none.
bool read_folder_volume(const Json& value, std::optional<platform::FolderVolume>& out) {
  if (value.is_null()) return true;
  if (!value.is_object()) return false;
  platform::FolderVolume volume;
  // Rejects a missing key, a non-string value, or a text holding a NUL.
  const auto text = [&value](const char* key, std::string& into) {
    const auto found = value.find(key);
    if (found == value.end() || !found->is_string()) return false;
    into = found->get<std::string>();
    return into.find('\0') == std::string::npos;
  };
  if (!text("resolvedPath", volume.resolved) || !text("mountPoint", volume.mount_point)) return false;
  // The serial is optional, but when present it must be valid text or the whole entry fails.
  if (value.contains("serial")) {
    std::string digits;
    if (!text("serial", digits)) return false;
    const std::optional<uint64_t> serial = platform::volume_serial_of_text(digits);
    if (!serial) return false;
    volume.serial = *serial;
  }
  // `out` is assigned only after every check has passed, so a failing object never leaves a
  // half-filled volume.
  out = std::move(volume);
  return true;
}

Json folder_volume_json(const platform::FolderVolume& volume) {
  Json object = Json::object();
  object["resolvedPath"] = volume.resolved;
  object["mountPoint"] = volume.mount_point;
  // A serial of zero is left out of the object.
  if (volume.serial != 0) object["serial"] = platform::volume_serial_text(volume.serial);
  return object;
}

bool read_entry(const std::string& key, const Json& value, Settings& settings) {
  StatisticsSettings& stats = settings.statistics;
  if (key == "glimbraFolder") return read_folder(value, settings.glimbra_folder);
  if (key == "productOnboardingSeen") return read_optional(value, settings.product_onboarding_seen);
  if (key == "folderSetupCompleted") return read_value(value, settings.folder_setup_completed);
  if (key == "screenshotsFolder") return read_folder(value, settings.screenshots_folder);
  if (key == "screenshotsDisconnected") return read_value(value, settings.screenshots_disconnected);
  if (key == "appearance") return read_optional_enum(value, settings.appearance, appearance_from_name);
  if (key == "statsNoticeSeen") return read_value(value, stats.stats_notice_seen);
  if (key == "aggregateAllowed") return read_optional(value, stats.aggregate_allowed);
  if (key == "usageConsent") return read_optional_enum(value, stats.usage_consent, usage_consent_from_name);
  if (key == "usageConsentVersion") return read_optional_u32(value, stats.usage_consent_version);
  if (key == "usageDecidedAt") return read_optional(value, stats.usage_decided_at);
  if (key == "analyticsInstallId") return read_optional(value, stats.analytics_install_id);
  if (key == "analyticsForgetPending") return read_value(value, stats.analytics_forget_pending);
  if (key == "firstUseMonth") return read_optional(value, stats.first_use_month);
  if (key == "analyticsFirstUseDay") return read_optional(value, stats.analytics_first_use_day);
  if (key == "lastActiveDay") return read_optional(value, stats.last_active_day);
  if (key == "analyticsMilestones") return read_milestones(value, stats.analytics_milestones);
  if (key == "analyticsLastVersion") return read_optional(value, stats.analytics_last_version);
  if (key == "analyticsUpdatedFrom") return read_optional(value, stats.analytics_updated_from);
  if (key == "glimbraFolderVolume") return read_folder_volume(value, settings.glimbra_folder_volume);
  if (key == "screenshotsFolderVolume") return read_folder_volume(value, settings.screenshots_folder_volume);
  // Such values are not stored in the record, so the next save drops them from the file.
  return true;  // other keys are ignored, whatever they hold
}

template <class T>
void put_if_set(Json& object, const char* key, const std::optional<T>& value) {
  // An unset value leaves the key out of the object entirely.
  if (value) object[key] = *value;
}

void put_text_or_null(Json& object, const char* key, const std::optional<std::string>& value) {
  // Unlike put_if_set, the key is always written, holding null when unset.
  object[key] = value ? Json(*value) : Json(nullptr);
}

// The record of the last read of each settings file, with the stamp of the file it came from. Only
// settled stamps are kept (see stamp_is_settled), so an equal stamp means the same bytes.
class SettingsCache {
 public:
  std::optional<Settings> find(const fs::path& path, const platform::FileStamp& stamp) {
    const std::lock_guard lock(mutex_);
    const auto found = entries_.find(path.native());
    // Any difference in stamp counts as a miss, so the caller rereads the file.
    if (found == entries_.end() || !(found->second.stamp == stamp)) return std::nullopt;
    // Returns a copy, so callers may change their record without touching the cache.
    return found->second.settings;
  }

  void keep(const fs::path& path, const platform::FileStamp& stamp, const Settings& settings) {
    const std::lock_guard lock(mutex_);
    // Keyed by the native path text; a newer read replaces the older entry.
    entries_.insert_or_assign(path.native(), Entry{stamp, settings});
  }

  void forget(const fs::path& path) {
    const std::lock_guard lock(mutex_);
    entries_.erase(path.native());
  }

 private:
  struct Entry {
    platform::FileStamp stamp;
    Settings settings;
  };
  std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

SettingsCache& settings_cache() {
  // Function-local static: one cache for the whole process, made on first use.
  static SettingsCache cache;
  return cache;
}

// The settings files this process set aside, with whether each was too large, so the user hears of it once the
// library opens.
class SetAsideFiles {
 public:
  void note(const fs::path& path, bool too_large) {
    const std::lock_guard lock(mutex_);
    // A later set-aside of the same path replaces the earlier flag.
    too_large_.insert_or_assign(path.native(), too_large);
  }

  std::optional<bool> too_large(const fs::path& path) {
    const std::lock_guard lock(mutex_);
    const auto found = too_large_.find(path.native());
    if (found == too_large_.end()) return std::nullopt;
    return found->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, bool> too_large_;
};

SetAsideFiles& set_aside_files() {
  static SetAsideFiles files;
  return files;
}

SettingsRead defaults_after_setting_aside(const fs::path& path, bool too_large) {
  // The file is noted only when setting it aside succeeded; the defaults come back either way,
  // with no problem text.
  if (set_aside_corrupt_store(path, kSettingsStoreName)) set_aside_files().note(path, too_large);
  return {Settings{}, {}};
}

}  // namespace

std::optional<fs::path> settings_file_path() {
  const auto folder = platform::app_config_folder();
  if (!folder) return std::nullopt;
  return *folder / "settings.json";
}

std::unique_lock<std::mutex> lock_settings_file() {
  // One mutex for every settings path in this process; the returned unique_lock holds it until the
  // caller destroys it.
  static std::mutex settings_mutex;
  return std::unique_lock(settings_mutex);
}

std::optional<Settings> parse_settings(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\n\r");
  // Empty or whitespace-only text, or text not starting with an object, is refused before any JSON
  // parsing.
  if (first == std::string_view::npos || text[first] != '{') return std::nullopt;
  // Nesting is capped at depth 127, and duplicate keys are refused to depth 1.
  const auto json = parse_store_json(text, StoreJsonLimits{.max_depth = 127, .refuse_duplicates_to_depth = 1});
  if (!json || !json->is_object()) return std::nullopt;
  Settings settings;
  for (const auto& [key, value] : json->items()) {
    // The first entry that breaks its key's rule fails the whole text; keys are applied in the
    // order the parser yields them.
    if (!read_entry(key, value, settings)) return std::nullopt;
  }
  return settings;
}

SettingsRead load_settings(const fs::path& path) {
  SettingsCache& cache = settings_cache();
  const std::optional<platform::FileStamp> current = platform::stamp_of_path(path);
  // errno is read straight after the failed stamp call; a missing file or a non-folder on the path
  // clears the cache and gives the defaults without setting anything aside.
  if (!current && (errno == ENOENT || errno == ENOTDIR)) {
    cache.forget(path);
    return {Settings{}, {}};
  }
  // The cache is consulted only for regular files with a known stamp.
  if (current && current->regular) {
    if (std::optional<Settings> kept = cache.find(path, *current)) return {std::move(kept), {}};
  }

  // Taken before the read so stamp_is_settled can tell whether the file might still change within
  // the same stamp.
  const std::int64_t read_started = platform::wall_clock_ns();
  platform::FileStamp stamp;
  StoreRead read = read_store_file(path, kMaxSettingsBytes, &stamp);
  // Forgotten before the outcome is known, so no later path out of this function leaves an older
  // record cached.
  cache.forget(path);
  // The file vanished between the stamp check and the read.
  if (std::holds_alternative<StoreMissing>(read)) return {Settings{}, {}};
  if (const auto* problem = std::get_if<StoreProblem>(&read)) {
    if (*problem == StoreProblem::TooLarge) return defaults_after_setting_aside(path, true);
    // Other read problems leave the file in place and report the read-problem text with no
    // settings.
    return {std::nullopt, read_problem_text(kSettingsNoun, *problem)};
  }
  if (std::optional<Settings> settings = parse_settings(std::get<std::string>(read))) {
    // Only a settled stamp is cached: a file changed during or just after the read could keep the
    // same stamp with different bytes.
    if (platform::stamp_is_settled(stamp, read_started)) cache.keep(path, stamp, *settings);
    return {std::move(settings), {}};
  }
  // Text that breaks any reader rule sets the file aside and gives the defaults.
  return defaults_after_setting_aside(path, false);
}

std::optional<std::string> settings_set_aside_notice(const fs::path& path) {
  const std::optional<bool> too_large = set_aside_files().too_large(path);
  if (!too_large) return std::nullopt;
  return *too_large ? settings_too_large_text() : settings_set_aside_text();
}

std::string settings_set_aside_text() {
  return "Glimbra Pro couldn\u2019t read your settings, so it started with the default settings. Nothing has been "
         "lost: the file is kept where it was, with \u201Ccorrupt\u201D in its name.";
}

std::string settings_too_large_text() {
  return "Glimbra Pro couldn\u2019t read your settings because the file where it keeps them is too large, so it "
         "started with the default settings. Nothing has been lost: the file is kept where it was, with "
         "\u201Ccorrupt\u201D in its name.";
}

// The two folder keys and the two flags folderSetupCompleted and screenshotsDisconnected are
// always written; every other key is left out when unset, false or empty, and reads back as the
// same default because the readers leave omitted fields untouched.
Json settings_to_json(const Settings& settings) {
  const StatisticsSettings& stats = settings.statistics;
  Json object = Json::object();
  put_text_or_null(object, "glimbraFolder", settings.glimbra_folder);
  put_if_set(object, "productOnboardingSeen", settings.product_onboarding_seen);
  object["folderSetupCompleted"] = settings.folder_setup_completed;
  put_text_or_null(object, "screenshotsFolder", settings.screenshots_folder);
  object["screenshotsDisconnected"] = settings.screenshots_disconnected;
  if (settings.appearance) object["appearance"] = appearance_name(*settings.appearance);
  // Only true is written; false is expressed by leaving the key out.
  if (stats.stats_notice_seen) object["statsNoticeSeen"] = true;
  put_if_set(object, "aggregateAllowed", stats.aggregate_allowed);
  if (stats.usage_consent) object["usageConsent"] = usage_consent_name(*stats.usage_consent);
  put_if_set(object, "usageConsentVersion", stats.usage_consent_version);
  put_if_set(object, "usageDecidedAt", stats.usage_decided_at);
  put_if_set(object, "analyticsInstallId", stats.analytics_install_id);
  // Written only when non-empty.
  if (!stats.analytics_forget_pending.empty()) object["analyticsForgetPending"] = stats.analytics_forget_pending;
  put_if_set(object, "firstUseMonth", stats.first_use_month);
  put_if_set(object, "analyticsFirstUseDay", stats.analytics_first_use_day);
  put_if_set(object, "lastActiveDay", stats.last_active_day);
  if (!stats.analytics_milestones.empty()) {
    Json milestones = Json::array();
    for (Milestone milestone : stats.analytics_milestones) milestones.push_back(milestone_name(milestone));
    object["analyticsMilestones"] = std::move(milestones);
  }
  put_if_set(object, "analyticsLastVersion", stats.analytics_last_version);
  put_if_set(object, "analyticsUpdatedFrom", stats.analytics_updated_from);
  if (settings.glimbra_folder_volume)
    object["glimbraFolderVolume"] = folder_volume_json(*settings.glimbra_folder_volume);
  if (settings.screenshots_folder_volume)
    object["screenshotsFolderVolume"] = folder_volume_json(*settings.screenshots_folder_volume);
  return object;
}

std::string serialize_settings(const Settings& settings) { return compact_json_text(settings_to_json(settings)); }

std::error_code save_settings(const fs::path& path, const Settings& settings) {
  // The same object as replies carry, in pretty text, through the atomic store write; the caller
  // gets its error code.
  return write_store_atomically(path, pretty_json_text(settings_to_json(settings)));
}

}  // namespace glimbra
