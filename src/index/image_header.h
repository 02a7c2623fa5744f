// Pixel sizes of PNG and JPEG files from their headers alone, with the EXIF orientation applied.
#pragma once

#include <cstdint>
#include <optional>

#include "embedded/byte_source.h"

namespace glimbra::index {

struct PixelSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PixelSize&) const = default;
};

// Recognises PNG or JPEG by the first bytes and reads the displayed size: width and height swapped for EXIF
// orientations 5 to 8 (a JPEG's first Exif segment, a PNG's first eXIf chunk before the image data). None for anything
// else, or for a header that is damaged (a PNG chunk before the image data with a wrong CRC, an invalid IHDR, no IDAT;
// a JPEG without a frame header).
std::optional<PixelSize> image_displayed_size(embedded::ByteSource& source);

}  // namespace glimbra::index
