/*
 * Keeps the optional Screenshots library in a mutex-guarded slot that is either not connected,
 * connected to a running library handle, or needing reconnect with a folder and its status.
 * open_library_at works out the folder's status before it takes the mutex, then swaps the library
 * under the mutex and emits "screenshots-changed" once the mutex is released.
 * current_screenshots_state copies the slot under the mutex, does its folder look-ups and library
 * reads afterwards, and serialize_screenshots_state turns that view into the page's reply.
 * disconnect_screenshots, screenshots_lost and refuse_overlapping_screenshots move a connected
 * slot to another state. Each scan pass re-checks the overlap through the folder_check callback
 * set at connect time.
 */
#include "program/screenshots_source.h"

#include "index/capture_record.h"
#include "library/watcher.h"
#include "platform/folder_overlap.h"
#include "platform/friendly_path.h"
#include "platform/known_folders.h"
#include "platform/path_text.h"
#include "program/app_state.h"
#include "program/library_sinks.h"
#include "settings/folder_choice.h"
#include "settings/folder_prober.h"

namespace glimbra {

namespace {

namespace fs = std::filesystem;
using platform::FolderStatus;

// Shown when the status is overlapping, in place of the probed-folder texts that every other
// status gets.
constexpr std::string_view kOverlappingReasonText =
    "This folder overlaps your Glimbra folder (one is inside the other), so its screenshots would be counted twice. "
    "Reconnect Screenshots to a folder outside your Glimbra folder.";

// Offered only while not connected. The Screenshots folder is used only when the probe finds it
// available. The Pictures folder is used unprobed. None is given when neither is known.
std::optional<std::string> suggested_folder(const ScreenshotsSystem& system) {
  if (auto folder = default_screenshots_folder(system)) return platform::path_to_string_lossy(*folder);
  if (auto pictures = platform::known_folder_path(platform::KnownFolder::Pictures)) {
    return platform::path_to_string_lossy(*pictures);
  }
  return std::nullopt;
}

// Each pass of the Screenshots library asks what connecting asked: that the folder lies apart from the Glimbra
// folder (the open library's, else the one it was connected beside). A link swapped in for either since may have
// undone it, and then the pass would list the library's own captures as screenshots, for the rules to move.
FolderStatus apart_from_glimbra(AppState& state, const std::optional<std::string>& connected_beside,
                                const std::string& folder) {
  // With no open library and nothing connected beside, there is no Glimbra folder to overlap, so
  // the folder counts as available.
  const auto library = managed_library(state);
  const std::optional<std::string> glimbra = library ? std::optional(library->library().root()) : connected_beside;
  return glimbra && platform::folders_overlap(*glimbra, folder) ? FolderStatus::overlapping : FolderStatus::available;
}

}  // namespace

// Statuses other than overlapping are mapped through probed_folder_of to their folder-check text;
// when that gives none, the missing-folder text is used.
std::string reconnect_reason_text(FolderStatus status) {
  if (status == FolderStatus::overlapping) return std::string(kOverlappingReasonText);
  return folder_check_text(probed_folder_of(status)).value_or(std::string(kFolderMissingText));
}

std::optional<fs::path> default_screenshots_folder(const ScreenshotsSystem& system) {
  // The Screenshots known folder is <Pictures>/Screenshots here, so the two places to look are one.
  auto folder = platform::known_folder_path(platform::KnownFolder::Screenshots);
  // The probe goes through system.probe, so a test's probe decides here too; any status but
  // available gives none.
  if (!folder || system.probe(folder->string()) != FolderStatus::available) return std::nullopt;
  return folder;
}

ScreenshotsState current_screenshots_state(AppState& state, const ScreenshotsSystem& system) {
  // Copying the variant copies a connected slot's shared_ptr, so the handle stays alive for the
  // reads below even if another thread disconnects in the meantime.
  std::variant<ScreenshotsNotConnected, ScreenshotsConnected, ScreenshotsNeedsReconnect> slot;
  {
    std::lock_guard lock(state.screenshots_source.mutex);
    slot = state.screenshots_source.state;
  }
  ScreenshotsState view;
  // A connected view reads the library outside the mutex; the snapshot is null until the first
  // successful scan.
  if (auto* connected = std::get_if<ScreenshotsConnected>(&slot)) {
    library::Library& library = connected->handle->library();
    view.status = ScreenshotsState::Status::connected;
    view.path = platform::path_to_string_lossy(library.root());
    view.friendly_path = platform::friendly_path_text(library.root());
    view.snapshot = library::current_index_snapshot(library);
    view.revision = library::library_revision(library);
  } else if (auto* lost = std::get_if<ScreenshotsNeedsReconnect>(&slot)) {
    view.status = ScreenshotsState::Status::needs_reconnect;
    view.path = platform::path_to_string_lossy(lost->folder);
    view.reason = lost->status;
  } else {
    view.suggested_path = suggested_folder(system);
  }
  return view;
}

Json serialize_screenshots_state(const ScreenshotsState& state) {
  Json reply = Json::object();
  switch (state.status) {
    case ScreenshotsState::Status::not_connected:
      reply["status"] = "notConnected";
      reply["suggestedPath"] = state.suggested_path ? Json(*state.suggested_path) : Json(nullptr);
      break;
    case ScreenshotsState::Status::connected:
      reply["status"] = "connected";
      reply["path"] = state.path;
      reply["friendlyPath"] = state.friendly_path;
      reply["revision"] = state.revision;
      // hasScanned is false when there is no snapshot, and "captures" is then an empty array, so a
      // connected reply carries that key in both cases.
      reply["hasScanned"] = state.snapshot != nullptr;
      if (state.snapshot) {
        index::serialize_captures(reply, state.snapshot->captures);
      } else {
        reply["captures"] = Json::array();
      }
      break;
    case ScreenshotsState::Status::needs_reconnect:
      reply["status"] = "needsReconnect";
      reply["path"] = state.path;
      reply["reason"] = reconnect_reason_text(state.reason);
      // overlaps lets the page tell this case apart without parsing the reason sentence.
      reply["overlaps"] = state.reason == FolderStatus::overlapping;
      break;
  }
  return reply;
}

std::shared_ptr<library::LibraryHandle> screenshots_library(AppState& state) {
  std::lock_guard lock(state.screenshots_source.mutex);
  // The returned pointer is a new holder, so the library outlives a later disconnect for as long
  // as the caller keeps it.
  if (auto* connected = std::get_if<ScreenshotsConnected>(&state.screenshots_source.state)) return connected->handle;
  return nullptr;
}

void open_library_at(AppHandle& app, AppState& state, const ScreenshotsSystem& system, const std::string& folder,
                     const std::optional<std::string>& glimbra_folder) {
  // The empty folder an unmounted volume leaves behind is not the Screenshots folder that was on it.
  const FolderStatus status = glimbra_folder && platform::folders_overlap(*glimbra_folder, folder)
                                  ? FolderStatus::overlapping
                                  : state.root_volumes->status_of(folder, system.probe);
  // Options already set on system.library_options win; only the empty ones are filled from the
  // application state, so tests can supply their own.
  library::LibraryOptions options = system.library_options;
  if (!options.root_volumes) options.root_volumes = state.root_volumes;
  if (!options.shared_ids) options.shared_ids = state.shared_file_ids;
  if (!options.shared_listings) options.shared_listings = state.shared_listings;
  if (!options.earlier_ids) options.earlier_ids = earlier_capture_ids_for(state, folder);
  // The scan thread may outlive the state; a library whose program is gone is closing and reads nothing more.
  options.folder_check = [weak = state.weak_from_this(), glimbra_folder](const std::string& root) {
    const auto alive = weak.lock();
    return alive ? apart_from_glimbra(*alive, glimbra_folder, root) : FolderStatus::available;
  };
  // Declared before the lock_guard, so the old handle's last reference is dropped after the mutex
  // is released, not while it is held.
  std::shared_ptr<library::LibraryHandle> replaced;
  try {
    std::lock_guard lock(state.screenshots_source.mutex);
    if (auto* connected = std::get_if<ScreenshotsConnected>(&state.screenshots_source.state)) {
      connected->handle->stop();
      replaced = std::move(connected->handle);
    }
    // The slot is reset before anything can throw, so a failed start leaves it not connected
    // rather than holding a stopped handle.
    state.screenshots_source.state = ScreenshotsNotConnected{};
    if (status == FolderStatus::available) {
      // Taken while this mutex is held, which matches the lock order: this mutex before the one of
      // captures_indexed_seen.
      forget_captures_indexed(state.captures_indexed_seen, CaptureSource::screenshots);
      // The sink is copied into the event callback, so each event reaches on_screenshots_event
      // with the app, the state and the folder as given here.
      ScreenshotsSinkState sink{app, state, folder};
      auto handle = library::LibraryHandle::start(
          folder, true, [sink](const library::LibraryEvent& event) { on_screenshots_event(sink, event); },
          std::move(options));
      state.screenshots_source.state = ScreenshotsConnected{std::move(handle)};
    } else {
      state.screenshots_source.state = ScreenshotsNeedsReconnect{folder, status};
    }
  } catch (...) {
    // The old library is gone even when the new one could not start: the page must look again.
    app.emit("screenshots-changed", nullptr);
    // The rethrow keeps the start failure for the caller after the page has been told to look
    // again.
    throw;
  }
  // Emitted after the try block, so the mutex is already unlocked.
  app.emit("screenshots-changed", nullptr);
}

// Declaring the dropped holder before the lock makes the library's last release happen after
// unlocking; from not connected or needs reconnect, the state simply becomes not connected.
void disconnect_screenshots(ScreenshotsSource& source) {
  std::shared_ptr<library::LibraryHandle> dropped;
  std::lock_guard lock(source.mutex);
  if (auto* connected = std::get_if<ScreenshotsConnected>(&source.state)) {
    connected->handle->stop();
    dropped = std::move(connected->handle);
  }
  source.state = ScreenshotsNotConnected{};
}

// It returns false when nothing is connected.
bool screenshots_lost(ScreenshotsSource& source, const std::string& folder, FolderStatus status) {
  std::shared_ptr<library::LibraryHandle> dropped;
  std::lock_guard lock(source.mutex);
  auto* connected = std::get_if<ScreenshotsConnected>(&source.state);
  if (connected == nullptr) return false;
  // The roots are compared by path_match_key. A report about a folder that has since been replaced
  // by another connection leaves the slot unchanged.
  if (library::path_match_key(connected->handle->library().root()) != library::path_match_key(folder)) return false;
  connected->handle->stop();
  dropped = std::move(connected->handle);
  source.state = ScreenshotsNeedsReconnect{folder, status};
  return true;
}

// The handle is taken under a brief lock and the overlap is tested outside it. screenshots_lost
// then re-locks and acts only if the same root is still connected, so a library swapped in
// meanwhile is left alone.
bool refuse_overlapping_screenshots(AppState& state, const std::string& glimbra_folder) {
  const std::shared_ptr<library::LibraryHandle> handle = screenshots_library(state);
  if (!handle) return false;
  const std::string& folder = handle->library().root();
  return platform::folders_overlap(glimbra_folder, folder) &&
         screenshots_lost(state.screenshots_source, folder, FolderStatus::overlapping);
}

}  // namespace glimbra
