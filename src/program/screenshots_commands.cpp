/*
 * Backs the Screenshots commands by reading settings.json, changing the saved Screenshots choice,
 * then opening or disconnecting the library slot in the state, and replying with the state as it
 * stands afterwards. Commands that change the choice hold the settings lock from the read through
 * the save to the slot change, so the file and the slot move together; screenshots_check and
 * setup_screenshots only read and take no lock. screenshots_sync finds what a scan added by
 * comparing the capture ids it holds before and after waiting.
 */
#include "program/screenshots_commands.h"

#include <unordered_set>

#include "platform/folder_overlap.h"
#include "platform/os_error.h"
#include "platform/path_text.h"
#include "program/app_state.h"
#include "program/library_prune.h"
#include "settings/folder_choice.h"
#include "settings/folder_prober.h"
#include "settings/settings_file.h"

namespace glimbra {

namespace {

namespace fs = std::filesystem;

// settings.json and its record, or the failure text.
struct LoadedSettings {
  fs::path path;
  Settings settings;
  // Empty on success. Callers test this rather than settings, which keeps its default when loading
  // fails.
  std::string error;
};

// Stops at the first failure: an unknown settings path gives kUnknownPathText with an empty path,
// and an unreadable file gives the reader's problem text.
LoadedSettings load_current_settings() {
  LoadedSettings loaded;
  const auto path = settings_file_path();
  if (!path) {
    loaded.error = kUnknownPathText;
    return loaded;
  }
  loaded.path = *path;
  SettingsRead read = load_settings(*path);
  if (!read.settings) {
    loaded.error = std::move(read.problem_text);
    return loaded;
  }
  loaded.settings = std::move(*read.settings);
  return loaded;
}

// Builds the reply from the live slot and system after the command's changes, so the page sees
// their result rather than what it sent.
CommandResult state_reply(const ScreenshotsCommandContext& context) {
  return CommandResult::success(serialize_screenshots_state(current_screenshots_state(context.state, context.system)));
}

void record_source_changed(const ScreenshotsCommandContext& context, const char* action) {
  record_statistics(context.state.library_hooks.record_statistics,
                    statistics_event("screenshots_source_changed", {{"action", action}}));
}

// The prober holds the system by reference, so it must not outlive the context it was built from;
// each caller uses it within the one call.
FolderProber folder_prober(const ScreenshotsSystem& system) {
  return [&system](const fs::path& folder) { return probed_folder_of(system.probe(folder.string())); };
}

// The folder a Screenshots choice must stay apart from: the saved Glimbra folder, else the one being set up.
std::optional<fs::path> other_folder(const Settings& settings, const std::optional<std::string>& pending_glimbra) {
  if (settings.glimbra_folder) return fs::path(*settings.glimbra_folder);
  if (pending_glimbra) return fs::path(*pending_glimbra);
  return std::nullopt;
}

// Without a snapshot the set is empty. Sync then counts every id listed after the scan as added.
std::unordered_set<std::string> capture_id_set(library::Library& library) {
  std::unordered_set<std::string> ids;
  if (const library::SnapshotPtr snapshot = library::current_index_snapshot(library)) {
    ids.reserve(snapshot->captures.size());
    for (const index::Capture& capture : snapshot->captures) ids.insert(capture.id);
  }
  return ids;
}

// The settings lock is held from reading settings.json to the change of the slot that follows from it, so
// the slot and the saved choice never disagree when two of these commands overlap. The slot's own mutex is
// taken inside it, never the other way round.
// Nothing when the source is open now; the failure text when settings could not be read or written.
std::optional<std::string> open_saved_or_default(const ScreenshotsCommandContext& context) {
  const auto lock = lock_settings_file();
  {
    std::lock_guard slot(context.state.screenshots_source.mutex);
    // A connected slot, or one waiting to be reconnected, is left alone, so calling open again
    // neither reopens nor saves anything.
    if (!std::holds_alternative<ScreenshotsNotConnected>(context.state.screenshots_source.state)) return std::nullopt;
  }
  LoadedSettings loaded = load_current_settings();
  if (!loaded.error.empty()) return loaded.error;
  Settings& settings = loaded.settings;
  // A source the user disconnected stays closed without an error.
  if (settings.screenshots_disconnected) return std::nullopt;
  if (settings.screenshots_folder) {
    open_library_at(context.app, context.state, context.system, *settings.screenshots_folder, settings.glimbra_folder);
    return std::nullopt;
  }
  // With no saved folder, the detected default is used only if it does not overlap the Glimbra
  // folder. It is saved before opening so that the next start takes the saved branch.
  const auto detected = default_screenshots_folder(context.system);
  if (!detected) return std::nullopt;
  if (settings.glimbra_folder && platform::folders_overlap(*settings.glimbra_folder, *detected)) return std::nullopt;
  const std::string folder = platform::path_to_string_lossy(*detected);
  set_screenshots_folder(settings, folder);
  settings.screenshots_disconnected = false;
  // A failed save returns its text and leaves the library unopened, so the slot never shows a
  // choice the file lacks.
  if (const auto error = save_settings(loaded.path, settings)) return platform::os_error_text(error);
  open_library_at(context.app, context.state, context.system, folder, settings.glimbra_folder);
  return std::nullopt;
}

}  // namespace

CommandResult screenshots_open(const ScreenshotsCommandContext& context) {
  // On a failure the prune is neither allowed nor scheduled; both happen only once the open has
  // gone through.
  if (auto error = open_saved_or_default(context)) return CommandResult::failure(*error);
  CommandResult reply = state_reply(context);
  context.state.prune_allowed.store(true);
  schedule_library_prune(context.state);
  return reply;
}

CommandResult screenshots_state(const ScreenshotsCommandContext& context) { return state_reply(context); }

CommandResult screenshots_connect(const ScreenshotsCommandContext& context, const std::string& path,
                                  const std::optional<std::string>& pending_glimbra) {
  {
    const auto lock = lock_settings_file();
    LoadedSettings loaded = load_current_settings();
    if (!loaded.error.empty()) return CommandResult::failure(loaded.error);
    Settings& settings = loaded.settings;
    if (auto text =
            validate_folder_choice(folder_prober(context.system), other_folder(settings, pending_glimbra), path)) {
      return CommandResult::failure(*text);
    }
    set_screenshots_folder(settings, path);
    settings.screenshots_disconnected = false;
    if (const auto error = save_settings(loaded.path, settings))
      return CommandResult::failure(platform::os_error_text(error));
    open_library_at(context.app, context.state, context.system, path, settings.glimbra_folder);
  }
  CommandResult reply = state_reply(context);
  record_source_changed(context, "connected");
  return reply;
}

CommandResult screenshots_retry(const ScreenshotsCommandContext& context) {
  {
    const auto lock = lock_settings_file();
    LoadedSettings loaded = load_current_settings();
    if (!loaded.error.empty()) return CommandResult::failure(loaded.error);
    if (loaded.settings.screenshots_folder) {
      open_library_at(context.app, context.state, context.system, *loaded.settings.screenshots_folder,
                      loaded.settings.glimbra_folder);
    }
  }
  return state_reply(context);
}

CommandResult screenshots_disconnect(const ScreenshotsCommandContext& context) {
  {
    const auto lock = lock_settings_file();
    LoadedSettings loaded = load_current_settings();
    if (!loaded.error.empty()) return CommandResult::failure(loaded.error);
    set_screenshots_folder(loaded.settings, std::nullopt);
    loaded.settings.screenshots_disconnected = true;
    if (const auto error = save_settings(loaded.path, loaded.settings))
      return CommandResult::failure(platform::os_error_text(error));
    // The slot is cleared only after the disconnect is saved. A failed save keeps the source open
    // and the file unchanged.
    disconnect_screenshots(context.state.screenshots_source);
  }
  // The event and the statistics come after the lock is released.
  context.app.emit("screenshots-changed", nullptr);
  record_source_changed(context, "disconnected");
  return state_reply(context);
}

CommandResult screenshots_sync(const ScreenshotsCommandContext& context) {
  const auto handle = screenshots_library(context.state);
  if (!handle) return CommandResult::failure(kScreenshotsNotConnectedText);
  library::Library& library = handle->library();
  // Taken before the rescan request, so captures that the requested pass lists count as added.
  const std::unordered_set<std::string> before = capture_id_set(library);

  // A pass already running when the sync began may have listed the folder too early; the one after it counts.
  const library::ScanProgress progress = library::library_scan_progress(library);
  library::request_rescan(library, false);
  // Worked example: with 3 completed and one scanning, this waits for 5, the running pass
  // finishing as the 4th and the requested one as the 5th. When nothing is scanning it waits for
  // 4.
  switch (library::wait_for_scans_unless_stopped(library, progress.completed + (progress.scanning ? 1 : 0) + 1,
                                                 context.sync_wait)) {
    case library::ScanWait::stopped:
      return CommandResult::failure(kScreenshotsNotConnectedText);
    case library::ScanWait::timed_out:
      return CommandResult::failure(kScreenshotsSyncSlowText);
    case library::ScanWait::reached:
      break;
  }
  uint64_t added = 0;
  // Counts only ids that are new. Captures the scan removed do not lower the number.
  for (const std::string& id : capture_id_set(library)) {
    if (!before.contains(id)) ++added;
  }
  record_source_changed(context, "synced_manually");
  return CommandResult::success(Json{{"added", added}});
}

CommandResult screenshots_refresh(const ScreenshotsCommandContext& context) {
  if (const auto handle = screenshots_library(context.state)) {
    // Asks the library for a rescan only if it is older than kScreenshotsStaleSeconds. The reply
    // is success even when no library is open.
    library::rescan_if_stale(handle->library(), kScreenshotsStaleSeconds);
  }
  return CommandResult::success(nullptr);
}

CommandResult screenshots_reveal(const ScreenshotsCommandContext& context) {
  std::string folder;
  {
    // The folder is copied under the slot's mutex and revealed after it is released, so the system
    // call never holds the slot.
    std::lock_guard lock(context.state.screenshots_source.mutex);
    const auto& slot = context.state.screenshots_source.state;
    if (const auto* connected = std::get_if<ScreenshotsConnected>(&slot)) {
      folder = connected->handle->library().root();
    } else if (const auto* lost = std::get_if<ScreenshotsNeedsReconnect>(&slot)) {
      // A source that lost its folder still reveals the path it had.
      folder = lost->folder;
    } else {
      return CommandResult::failure(kScreenshotsNotConnectedText);
    }
  }
  if (auto error = context.system.reveal(folder)) return CommandResult::failure(*error);
  return CommandResult::success(nullptr);
}

CommandResult screenshots_check(const ScreenshotsCommandContext& context, const std::string& path,
                                const std::optional<std::string>& pending_glimbra) {
  // Only reads settings, without the lock or any save, so a check can pass and a later connect
  // still fail if settings changed in between.
  LoadedSettings loaded = load_current_settings();
  if (!loaded.error.empty()) return CommandResult::failure(loaded.error);
  if (auto text =
          validate_folder_choice(folder_prober(context.system), other_folder(loaded.settings, pending_glimbra), path)) {
    return CommandResult::failure(*text);
  }
  return CommandResult::success(nullptr);
}

CommandResult setup_screenshots(const ScreenshotsCommandContext& context) {
  LoadedSettings loaded = load_current_settings();
  if (!loaded.error.empty()) return CommandResult::failure(loaded.error);
  std::optional<FolderInfo> connected;
  // A folder saved together with the disconnected flag reports as not connected, while the
  // detected folder is reported whether or not it overlaps the Glimbra folder.
  if (loaded.settings.screenshots_folder && !loaded.settings.screenshots_disconnected) {
    connected = folder_info_of(*loaded.settings.screenshots_folder);
  }
  std::optional<FolderInfo> detected;
  if (const auto folder = default_screenshots_folder(context.system)) detected = folder_info_of(*folder);
  Json reply = Json::object();
  reply["connected"] = serialize_folder_info(connected);
  reply["detected"] = serialize_folder_info(detected);
  return CommandResult::success(std::move(reply));
}

}  // namespace glimbra
