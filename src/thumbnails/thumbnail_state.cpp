/*
 * Gives each thumbnail size its address text, width and crop ratio (grid: 560 px, 1.0; inspector:
 * 960 px, 1.4), and forgets the remembered cache size under its mutex.
 */
#include "thumbnails/thumbnail_state.h"

namespace glimbra::thumbnails {

const char* size_text(ThumbnailSize size) { return size == ThumbnailSize::inspector ? "inspector" : "grid"; }

uint32_t target_width(ThumbnailSize size) { return size == ThumbnailSize::inspector ? 960 : 560; }

double crop_ratio(ThumbnailSize size) { return size == ThumbnailSize::inspector ? 1.4 : 1.0; }

void invalidate_thumbnail_cache_size(ThumbnailState& state) {
  std::lock_guard lock(state.size_mutex);
  state.cached_size.reset();
}

}  // namespace glimbra::thumbnails
