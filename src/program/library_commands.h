// The commands that open, close, rescan and describe the Glimbra folder's library.
#pragma once

#include <memory>
#include <string>

#include "ipc/app_handle.h"
#include "ipc/host.h"
#include "library/library_handle.h"
#include "thumbnails/thumbnail_state.h"

namespace glimbra {

struct AppState;

inline constexpr std::string_view kNoGlimbraFolderText = "No Glimbra folder has been chosen.";
inline constexpr std::string_view kLibraryNotOpenText = "The library is not open.";

// The Glimbra folder's library with a new managed sink, its scan thread and watcher running.
std::shared_ptr<library::LibraryHandle> start_managed_library(AppHandle& app, AppState& state,
                                                              const std::string& folder);

// Opens the saved Glimbra folder's library unless it is already open; the reply is null.
CommandResult library_open(AppHandle& app, AppState& state);
// Stops the open library, if any; the reply is null.
CommandResult library_close(AppState& state);
// Asks the open library for a full rescan that its sink reports as the user's; the reply is null.
CommandResult library_rescan(AppState& state);
// {"revision", "result", "freeBytes", "rootPath", "rootFriendlyPath"}.
CommandResult library_snapshot(library::LibraryHandle* open);
// {"isOpen", "isScanning", "lastScannedAt", "captureCount", "projectCount", "folderBytes", "freeBytes",
// "thumbnailCacheBytes"}.
CommandResult library_status(library::LibraryHandle* open, thumbnails::ThumbnailState& thumbnail_cache);

}  // namespace glimbra
