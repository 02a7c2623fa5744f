/*
 * Reads and changes the user's statistics consent and the page's context. set_analytics_prefs and
 * analytics_notice_seen reread settings.json under the settings-file lock, change only its
 * statistics part, save it and refresh the state's copy before that lock is released, so the copy
 * never shows a choice the file lacks. change_consent applies the choices to the loaded settings
 * and reports a ConsentChange, which adjust_queue turns into queue drops under the statistics
 * mutex. current_analytics_prefs and set_window_context touch only the in-memory state, under that
 * mutex.
 */
#include "analytics/prefs.h"

#include "analytics/activity.h"
#include "analytics/consent.h"
#include "analytics/day.h"
#include "analytics/record_reading.h"
#include "analytics/recording.h"
#include "analytics/sender.h"
#include "platform/os_error.h"
#include "settings/settings_file.h"

namespace glimbra::analytics {

// Pairs each key of the page's context object with the Context member it fills.
template <>
struct Fields<Context> {
  static constexpr std::tuple list{field("locale", &Context::locale), field("language", &Context::language),
                                   field("viewMode", &Context::view_mode), field("sort", &Context::sort),
                                   field("inspector", &Context::inspector)};
};

namespace {

std::string_view usage_summary(const StatisticsSettings& settings) {
  // A consent stored under another consent version counts as unset, which lets
  // current_analytics_prefs set ask_usage again.
  if (!settings.usage_consent || settings.usage_consent_version != kUsageConsentVersion) return "unset";
  return usage_granted(settings) ? "granted" : "declined";
}

// What one call changed, for the queue.
struct ConsentChange {
  bool aggregate_turned_off = false;
  bool install_id_removed = false;
  bool granted = false;
};

void decide(StatisticsSettings& settings, const std::string& today) {
  settings.usage_consent_version = kUsageConsentVersion;
  settings.usage_decided_at = today;
}

// The current install id goes on the list to be forgotten.
bool retire_install_id(StatisticsSettings& settings) {
  // Without an install id nothing is queued for forgetting, and the false result keeps
  // adjust_queue from dropping usage entries on that account.
  if (!settings.analytics_install_id) return false;
  settings.analytics_forget_pending.push_back(std::move(*settings.analytics_install_id));
  settings.analytics_install_id.reset();
  return true;
}

void decline(StatisticsSettings& settings, std::optional<bool> usage, const std::string& today, ConsentChange& change) {
  change.install_id_removed = retire_install_id(settings);
  // Already declined and not declined again by this call, for example aggregate turned off with
  // usage left out: the id is still retired, but the stored decision keeps its version and day. An
  // explicit usage false re-stamps them even when already declined.
  if (usage != false && settings.usage_consent == UsageConsent::Declined) return;
  settings.usage_consent = UsageConsent::Declined;
  decide(settings, today);
}

ConsentChange change_consent(StatisticsSettings& settings, std::optional<bool> aggregate, std::optional<bool> usage,
                             const std::string& today) {
  ConsentChange change;
  // Taken before the new switch is stored, so only a real change from allowed to off counts as
  // turning off.
  const bool was_allowed = aggregate_allowed(settings);
  if (aggregate) settings.aggregate_allowed = *aggregate;
  if (aggregate == false && was_allowed) {
    change.aggregate_turned_off = true;
    decline(settings, usage, today, change);
  } else if (usage == false) {
    decline(settings, usage, today, change);
  } else if (usage == true && aggregate_allowed(settings) && !usage_granted(settings)) {
    // A grant under another consent version, or one that lost its id, starts afresh under a new id.
    change.install_id_removed = retire_install_id(settings);
    settings.analytics_install_id = new_uuid_v4();
    settings.usage_consent = UsageConsent::Granted;
    decide(settings, today);
    settings.stats_notice_seen = true;
    change.granted = true;
  }
  // Any explicit aggregate choice, on or off, marks the notice seen.
  if (aggregate) settings.stats_notice_seen = true;
  return change;
}

void adjust_queue(AnalyticsState& state, const ConsentChange& change) {
  std::lock_guard lock(state.mutex);
  Queue& queue = state.queue;
  if (change.aggregate_turned_off) drop_tier_entries(queue, Tier::Aggregate);
  // Usage entries belong to the id they were recorded under: a new id starts with none of them.
  if (change.aggregate_turned_off || change.install_id_removed || change.granted) drop_tier_entries(queue, Tier::Usage);
  if (change.granted) queue.snapshot_day.reset();
  // Reset on every call, even one that changed nothing, and the queue is marked for saving.
  state.next_full_tick_at = 0;
  state.queue_dirty = true;
}

}  // namespace

Json analytics_prefs_json(const AnalyticsPrefs& prefs) {
  Json json = Json::object();
  json["available"] = prefs.available;
  json["noticeSeen"] = prefs.notice_seen;
  json["aggregate"] = prefs.aggregate;
  json["usage"] = prefs.usage;
  json["askUsage"] = prefs.ask_usage;
  return json;
}

AnalyticsPrefs current_analytics_prefs(AnalyticsState& state) {
  std::lock_guard lock(state.mutex);
  AnalyticsPrefs prefs;
  prefs.available = state.available;
  prefs.notice_seen = state.settings.stats_notice_seen;
  prefs.aggregate = aggregate_allowed(state.settings);
  prefs.usage = usage_summary(state.settings);
  // Only after the settings were loaded, with aggregate statistics on and no usage consent under
  // the current version.
  prefs.ask_usage = state.available && prefs.aggregate && state.settings_loaded && prefs.usage == "unset";
  return prefs;
}

std::variant<AnalyticsPrefs, std::string> set_analytics_prefs(AnalyticsState& state, std::optional<bool> aggregate,
                                                              std::optional<bool> usage) {
  // The requested choices are ignored: the current summary is returned without any file access.
  if (!state.available) return current_analytics_prefs(state);
  const std::string today = day_text(day_of_time(state.clock()));
  ConsentChange change;
  {
    const auto settings_lock = lock_settings_file();
    SettingsRead read = load_settings(state.settings_path);
    // A read problem or a failed save returns before the copy and the queue change, so both still
    // match the file.
    if (!read.settings) return std::move(read.problem_text);
    change = change_consent(read.settings->statistics, aggregate, usage, today);
    if (const std::error_code error = save_settings(state.settings_path, *read.settings)) {
      return platform::os_error_text(error);
    }
    refresh_settings_copy(state, read.settings->statistics);
  }
  // Queue work starts only after the settings lock is released; adjust_queue takes the statistics
  // mutex itself.
  adjust_queue(state, change);
  // Recorded after the queue was pruned, so this grant's drops cannot remove it.
  if (change.granted) analytics_record_event(state, AnalyticsEnabled{}, 1);
  save_analytics_queue(state);
  return current_analytics_prefs(state);
}

std::optional<std::string> analytics_notice_seen(AnalyticsState& state) {
  if (!state.available) return std::nullopt;
  {
    const auto settings_lock = lock_settings_file();
    SettingsRead read = load_settings(state.settings_path);
    if (!read.settings) return std::move(read.problem_text);
    // Writes only when the flag is not yet set; the copy is refreshed in either case.
    if (!read.settings->statistics.stats_notice_seen) {
      read.settings->statistics.stats_notice_seen = true;
      if (const std::error_code error = save_settings(state.settings_path, *read.settings)) {
        return platform::os_error_text(error);
      }
    }
    refresh_settings_copy(state, read.settings->statistics);
  }
  analytics_daily_bookkeeping(state);
  return std::nullopt;
}

std::optional<Context> read_context(const Json& value, std::string& error) {
  Context context;
  if (auto problem = read_record(value, context)) {
    error = std::move(*problem);
    return std::nullopt;
  }
  return context;
}

void set_window_context(AnalyticsState& state, Context context) {
  std::lock_guard lock(state.mutex);
  // Only the language code of the locale is kept in the queue, so it is written with the queue
  // file.
  state.queue.locale = std::string(language_code(context.locale));
  state.context = std::move(context);
  state.queue_dirty = true;
}

}  // namespace glimbra::analytics
