// Encoders of finished thumbnails: JPEG at quality 85 without chroma subsampling, PNG with the fast setting.
#pragma once

#include <optional>
#include <string>

#include "decode/image.h"

namespace glimbra::decode {

// Baseline JFIF, standard tables scaled for quality 85, all components at full resolution; grey becomes RGB
// and an alpha channel is left out.
std::optional<std::string> encode_jpeg(const Image& image);

// The image's own layout and depth, fastest zlib level, adaptive row filters.
std::optional<std::string> encode_png(const Image& image);

// True when some alpha sample, taken to 8 bits, is below 255.
bool has_transparency(const Image& image);

}  // namespace glimbra::decode
