// JPEG decoding for thumbnails with libjpeg-turbo: DCT-scaled to about twice the target width, crop rows only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "decode/decode_budget.h"
#include "decode/image.h"

namespace glimbra::decode {

// Decodes at the largest DCT scale 1/2, 1/4 or 1/8 that keeps the upright width at least 2 * target_width,
// reads only the rows the top crop keeps when no orientation is pending, and turns the result upright.
// 8-bit grey or RGB (CMYK is converted). Nothing when the file is not a JPEG, is truncated in the rows read,
// or passes the pixel, memory, scan or time bounds. The codec's memory and the output are held from `grant`, and the
// codec is held to its share.
std::optional<Image> decode_jpeg_scaled(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant);

// Decodes the whole image at full size, turned upright; refused above 512 MiB of RGBA. An image whose whole decode
// alone would pass the budget is decoded as by decode_jpeg_scaled instead.
std::optional<Image> decode_jpeg_full(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant);

}  // namespace glimbra::decode
