// The Screenshots source: the slot of the optional second library with its three states, the page's view of
// it, the default Screenshots folder and connecting a folder.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "base/json.h"
#include "ipc/app_handle.h"
#include "library/library_handle.h"
#include "platform/dir_listing.h"
#include "platform/opener.h"

namespace glimbra {

struct AppState;

struct ScreenshotsNotConnected {};

struct ScreenshotsConnected {
  std::shared_ptr<library::LibraryHandle> handle;
};

// A folder was chosen but cannot be used; no library exists.
struct ScreenshotsNeedsReconnect {
  std::string folder;                                               // as it was given
  platform::FolderStatus status = platform::FolderStatus::missing;  // never available
};

// The slot of AppState. Lock order: this mutex before the one of captures_indexed_seen. Its holders never
// probe folders, look up known folders or touch settings.json.
struct ScreenshotsSource {
  std::mutex mutex;
  std::variant<ScreenshotsNotConnected, ScreenshotsConnected, ScreenshotsNeedsReconnect> state;
};

// The source as the page sees it.
struct ScreenshotsState {
  enum class Status { not_connected, connected, needs_reconnect };
  Status status = Status::not_connected;
  std::optional<std::string> suggested_path;                        // not connected
  std::string path;                                                 // connected, needs reconnect
  std::string friendly_path;                                        // connected
  uint64_t revision = 0;                                            // connected
  library::SnapshotPtr snapshot;                                    // connected; none before the first successful scan
  platform::FolderStatus reason = platform::FolderStatus::missing;  // needs reconnect
};

// How Screenshots reaches the system; tests replace the folder probe, the file manager and the library's file
// probes.
struct ScreenshotsSystem {
  std::function<platform::FolderStatus(const std::string& path)> probe = platform::probe_folder;
  library::LibraryOptions library_options;
  // Shows the folder selected in the file manager; the error text on failure.
  std::function<std::optional<std::string>(const std::filesystem::path&)> reveal = platform::reveal_item;
};

// The sentence the page shows for a folder that needs reconnecting.
std::string reconnect_reason_text(platform::FolderStatus status);

// <Pictures>/Screenshots when it is an available folder; otherwise none.
std::optional<std::filesystem::path> default_screenshots_folder(const ScreenshotsSystem& system);

// Built from a copy of the slot taken under its mutex; the folder look-ups of "notConnected" and the reads of
// the connected library happen after the mutex is released.
ScreenshotsState current_screenshots_state(AppState& state, const ScreenshotsSystem& system);

// {"status": ...} with the keys of each status, in order.
Json serialize_screenshots_state(const ScreenshotsState& state);

// A new holder of the Screenshots library while the source is connected; none otherwise.
std::shared_ptr<library::LibraryHandle> screenshots_library(AppState& state);

// Connects the source to `folder`: a flat library when the folder is available and apart from the Glimbra
// folder, otherwise needs reconnect with the reason. Replaces (and stops) a connected library, then emits
// "screenshots-changed". Throws std::runtime_error when the scan thread cannot be started.
void open_library_at(AppHandle& app, AppState& state, const ScreenshotsSystem& system, const std::string& folder,
                     const std::optional<std::string>& glimbra_folder);

// Stops a connected library and leaves the source not connected.
void disconnect_screenshots(ScreenshotsSource& source);

// Stops the connected library and leaves the source needing reconnect with `status`, when the library it holds is
// still the one on `folder` (as given); true when it did. The caller emits "screenshots-changed".
bool screenshots_lost(ScreenshotsSource& source, const std::string& folder, platform::FolderStatus status);

// As connecting would, a connected source whose folder overlaps `glimbra_folder` now (a link swapped in for either
// since) needs reconnecting; true when it turned so. The caller emits "screenshots-changed".
bool refuse_overlapping_screenshots(AppState& state, const std::string& glimbra_folder);

}  // namespace glimbra
