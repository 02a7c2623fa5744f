/*
 * Looks a capture up by id in the Glimbra library first, then in the Screenshots library, and
 * turns the record it finds into what the thumbnail code needs.
 */
#include "program/capture_lookup.h"

#include "index/capture_format.h"

namespace glimbra {

thumbnails::ThumbnailSource thumbnail_source_of(const index::Capture& capture) {
  return thumbnails::ThumbnailSource{capture.id,
                                     index::capture_path_bytes(capture),
                                     index::capture_format_text(capture.format),
                                     capture.modified_at,
                                     capture.file_size,
                                     capture.is_offline};
}

std::optional<ListedCapture> find_listed_capture(AppState& state, const std::string& id) {
  // The order settles an id listed by both libraries: it resolves to the Glimbra library's
  // capture.
  for (const auto& handle : {managed_library(state), screenshots_library(state)}) {
    if (!handle) continue;
    library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
    if (const index::Capture* capture = library::capture_index_lookup(snapshot.get(), id)) {
      // The snapshot moves into the result, so the capture pointer into it stays valid as long as
      // the result lives.
      return ListedCapture{std::move(snapshot), capture, handle->library().root()};
    }
  }
  return std::nullopt;
}

std::optional<thumbnails::ThumbnailTarget> find_thumbnail_target(AppState& state, const std::string& id) {
  const std::optional<ListedCapture> listed = find_listed_capture(state, id);
  if (!listed) return std::nullopt;
  return thumbnails::ThumbnailTarget{thumbnail_source_of(*listed->capture), listed->root};
}

}  // namespace glimbra
