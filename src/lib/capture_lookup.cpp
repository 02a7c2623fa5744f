/*
 * Looks up a capture in the open library's current snapshot and pairs it with the library's root
 * folder for the thumbnail scheme.
 */
#include "lib/capture_lookup.h"

#include "index/capture_format.h"

namespace glimbra {

std::optional<thumbnails::ThumbnailTarget> find_thumbnail_target(AppState& state, const std::string& id) {
  auto handle = managed_library(state);
  if (!handle) return std::nullopt;
  // Kept in a local so the capture pointer stays valid while its fields are copied.
  library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
  const index::Capture* capture = library::capture_index_lookup(snapshot.get(), id);
  if (!capture) return std::nullopt;
  return thumbnails::ThumbnailTarget{
      thumbnails::ThumbnailSource{capture->id, capture->path, index::capture_format_text(capture->format),
                                  capture->modified_at, capture->file_size, capture->is_offline},
      handle->library().root()};
}

}  // namespace glimbra
