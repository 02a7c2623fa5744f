// What the file operations use of the two libraries: finding a capture by id, and asking both to catch up
// with the disk after files changed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fileops/found_capture.h"
#include "index/capture_record.h"
#include "library/library_handle.h"

namespace glimbra::fileops {

using LibraryAccess = std::function<std::shared_ptr<library::LibraryHandle>()>;

struct LibrarySources {
  LibraryAccess glimbra;      // the Glimbra folder's library, or none while no folder is open
  LibraryAccess screenshots;  // the connected Screenshots library, or none
};

// The capture in the latest snapshot of the Glimbra folder's library, else of the Screenshots library; where this
// program moved or renamed it since, while the snapshot has not caught up with that (capture_where_it_went).
std::optional<FoundCapture> find_capture(const LibrarySources& sources, const std::string& id);

// An incremental rescan of both libraries (those open).
void release_library_guard(const LibrarySources& sources);

// The path a file operation uses for a capture's file.
std::filesystem::path capture_file_path(const index::Capture& capture);

// The same for a project's folder.
std::filesystem::path project_folder_path(const library::LibraryProject& project);

}  // namespace glimbra::fileops
