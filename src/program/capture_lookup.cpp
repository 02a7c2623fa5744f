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

std::optional<thumbnails::ThumbnailTarget> find_thumbnail_target(AppState& state, const std::string& id) {
  for (const auto& handle : {managed_library(state), screenshots_library(state)}) {
    if (!handle) continue;
    library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
    if (const index::Capture* capture = library::capture_index_lookup(snapshot.get(), id)) {
      return thumbnails::ThumbnailTarget{thumbnail_source_of(*capture), handle->library().root()};
    }
  }
  return std::nullopt;
}

}  // namespace glimbra
