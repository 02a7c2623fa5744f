// PNG decoding for thumbnails: a streamed, box-reduced read of the rows a crop keeps, and a whole-image read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "decode/decode_budget.h"
#include "decode/image.h"

namespace glimbra::decode {

// Outcome of the streamed route: an image, nothing, or a hand-over to the whole-image decoder.
struct PngRoute {
  std::optional<Image> image;
  bool hand_over = false;
};

// Decodes only the first round(ratio * W) rows, 8 bits per sample, averaged in s x s blocks with
// s = max(1, W / (2 * target_width)), holding its working memory from `grant`. Hands over for an EXIF orientation,
// interlacing or an unusual layout; nothing when more than 2^28 pixels would have to be read.
PngRoute decode_png_subsampled(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant);

// Decodes the whole image, keeping 16-bit samples, turned by its eXIf orientation, once `grant` holds what that
// takes. An image whose whole decode alone would pass the budget is read as by decode_png_reduced instead.
std::optional<Image> decode_png_full(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant);

// Streams the rows into a box reduction by s = max(1, W' / (2 * target_width)), W' the upright width, 8 bits per
// sample: only the rows the top crop keeps when no orientation is pending, and the passes of an interlaced image
// as they arrive. Then turns the result by its eXIf orientation. Nothing when the reduction alone passes the budget
// or more than 2^28 pixels would have to be read.
std::optional<Image> decode_png_reduced(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant);

}  // namespace glimbra::decode
