/*
 * Finds captures and asks for rescans across the two libraries, each reached through an access
 * function that may give none. find_capture tries the Glimbra library's current snapshot first and
 * then the Screenshots one, and stops at the first that lists the id. The path helpers give raw
 * bytes, so file operations reach names that are not valid UTF-8.
 */
#include "fileops/sources.h"

#include "fileops/recent_moves.h"

namespace glimbra::fileops {

namespace {

// An empty access function counts as no library, the same as one that returns a null handle.
std::shared_ptr<library::LibraryHandle> open_library(const LibraryAccess& access) {
  return access ? access() : nullptr;
}

}  // namespace

std::optional<FoundCapture> find_capture(const LibrarySources& sources, const std::string& id) {
  std::optional<FoundCapture> listed;
  // The order decides which record wins when both libraries list the same id: the Glimbra one.
  for (const LibraryAccess* access : {&sources.glimbra, &sources.screenshots}) {
    const auto handle = open_library(*access);
    if (!handle) continue;
    const library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
    if (const index::Capture* capture = library::capture_index_lookup(snapshot.get(), id)) {
      listed = FoundCapture{*capture, handle->library().root()};
      break;
    }
  }
  // Reached also when no library lists the id (listed empty), so capture_where_it_went always gets
  // its say.
  return capture_where_it_went(id, std::move(listed));
}

void release_library_guard(const LibrarySources& sources) {
  for (const LibraryAccess* access : {&sources.glimbra, &sources.screenshots}) {
    if (const auto handle = open_library(*access)) library::request_rescan(handle->library(), false);
  }
}

std::filesystem::path capture_file_path(const index::Capture& capture) { return index::capture_path_bytes(capture); }

std::filesystem::path project_folder_path(const library::LibraryProject& project) { return project.path_bytes; }

}  // namespace glimbra::fileops
