#include "program/mount_changes.h"

#include <system_error>

#include "platform/mount_watch.h"
#include "program/app_state.h"
#include "program/screenshots_source.h"
#include "settings/settings_file.h"

namespace glimbra {

namespace {

using platform::FolderStatus;

bool usable(AppState& state, const std::string& folder) {
  return state.root_volumes->status_of(folder, platform::probe_folder) == FolderStatus::available;
}

// Whether what the library's last pass found of its folder no longer holds: its volume came back, or went away.
bool outdated(AppState& state, library::Library& library) {
  return (library::library_root_status(library) == FolderStatus::available) != usable(state, library.root());
}

void rescan_if_outdated(AppState& state, const std::shared_ptr<library::LibraryHandle>& handle) {
  if (handle && outdated(state, handle->library())) library::request_rescan(handle->library(), false);
}

// A Screenshots folder lost for missing is connected again once its volume is back, as a retry would. The settings
// lock keeps the commands that change the source out meanwhile; the saved choice must still be that folder.
void reconnect_returned_screenshots(AppHandle& app, AppState& state) {
  std::string lost;
  {
    std::lock_guard lock(state.screenshots_source.mutex);
    const auto* needs = std::get_if<ScreenshotsNeedsReconnect>(&state.screenshots_source.state);
    if (!needs || needs->status != FolderStatus::missing) return;
    lost = needs->folder;
  }
  if (!usable(state, lost)) return;
  const auto path = settings_file_path();
  if (!path) return;
  const auto settings_lock = lock_settings_file();
  const SettingsRead read = load_settings(*path);
  if (!read.settings || read.settings->screenshots_disconnected || read.settings->screenshots_folder != lost) return;
  {
    std::lock_guard lock(state.screenshots_source.mutex);
    const auto* needs = std::get_if<ScreenshotsNeedsReconnect>(&state.screenshots_source.state);
    if (!needs || needs->folder != lost) return;
  }
  open_library_at(app, state, ScreenshotsSystem{}, lost, read.settings->glimbra_folder);
}

// Only while the page was last told the folder cannot be used: other changes of the mounts are none of its concern.
void announce_returned_glimbra_folder(AppHandle& app, AppState& state) {
  if (!state.glimbra_folder_unusable_at_launch.load()) return;
  const auto path = settings_file_path();
  if (!path) return;
  const SettingsRead read = load_settings(*path);
  if (!read.settings || !read.settings->folder_setup_completed || !read.settings->glimbra_folder) return;
  if (usable(state, *read.settings->glimbra_folder)) app.emit(kLibraryAvailableEvent, nullptr);
}

// A mount made over either folder (a bind of a project onto the Screenshots folder, say) brings no file event to
// either library, so the two are compared again here, as each pass of the source compares them.
void refuse_screenshots_mounted_into_glimbra(AppHandle& app, AppState& state,
                                             const std::shared_ptr<library::LibraryHandle>& managed) {
  if (managed && refuse_overlapping_screenshots(state, managed->library().root())) {
    app.emit("screenshots-changed", nullptr);
  }
}

}  // namespace

void on_mounts_changed(AppHandle& app, AppState& state) {
  const std::shared_ptr<library::LibraryHandle> managed = managed_library(state);
  refuse_screenshots_mounted_into_glimbra(app, state, managed);
  rescan_if_outdated(state, managed);
  rescan_if_outdated(state, screenshots_library(state));
  reconnect_returned_screenshots(app, state);
  announce_returned_glimbra_folder(app, state);
}

void watch_mounts(AppHandle& app, AppState& state) {
  try {
    state.mount_watch = std::make_unique<platform::MountWatch>([&app, &state] {
      try {
        on_mounts_changed(app, state);
      } catch (...) {
        // The next change, a focus or a retry looks again.
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the program goes on without hearing the mounts.
  }
}

}  // namespace glimbra
