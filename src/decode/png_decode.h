// PNG decoding for thumbnails: a streamed, box-reduced read of the rows a crop keeps, and a whole-image read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "decode/image.h"

namespace glimbra::decode {

// Outcome of the streamed route: an image, nothing, or a hand-over to the whole-image decoder.
struct PngRoute {
  std::optional<Image> image;
  bool hand_over = false;
};

// Decodes only the first round(ratio * W) rows, 8 bits per sample, averaged in s x s blocks with
// s = max(1, W / (2 * target_width)). Hands over for an EXIF orientation, interlacing or an unusual layout;
// nothing when more than 2^28 pixels would have to be read.
PngRoute decode_png_subsampled(std::FILE* file, uint32_t target_width, double ratio);

// Decodes the whole image, keeping 16-bit samples, turned by its eXIf orientation.
std::optional<Image> decode_png_full(std::FILE* file);

}  // namespace glimbra::decode
