// Making one thumbnail: the cache hit, the decode routes, the top crop, the resize, the encoder and the store.
#pragma once

#include <filesystem>
#include <optional>

#include "decode/decode_budget.h"
#include "decode/image.h"
#include "thumbnails/cache_files.h"
#include "thumbnails/thumbnail_state.h"

namespace glimbra::thumbnails {

// The capture decoded upright by its route (PDF, PNG, JPEG or the whole-image decoder), before the crop. The route
// holds from `grant` what it takes; the raster must not outlive the grant.
std::optional<decode::Image> decode_capture(const ThumbnailSource& capture, ThumbnailSize size,
                                            decode::DecodeGrant& grant);

// Crops to round(k * W) rows, scales to min(W, T) wide (never up) and encodes: JPEG when opaque, else PNG.
std::optional<EncodedThumbnail> finish_thumbnail(decode::Image image, ThumbnailSize size);

// The cached thumbnail, or a new one stored in the cache; nothing for captures that cannot have one. The decode
// waits for its share of the state's decode budget.
std::optional<EncodedThumbnail> render_thumbnail(ThumbnailState& state, const ThumbnailSource& capture,
                                                 const std::filesystem::path& library_root, ThumbnailSize size);

}  // namespace glimbra::thumbnails
