// EXIF orientation: reading the tag from a TIFF-structured EXIF block and turning a raster upright.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/image.h"

namespace glimbra::decode {

// The Orientation tag (1..8) of IFD0 in a TIFF-structured block; 1 when absent or malformed.
int exif_orientation(const uint8_t* tiff, size_t size);

// Orientations 5 to 8 swap width and height.
inline bool orientation_swaps_axes(int orientation) { return orientation >= 5 && orientation <= 8; }

// Applies the orientation's EXIF meaning to the image; 1 and unknown values leave it as it is. Only the quarter
// turns (5 to 8) need a second raster while they work.
void apply_orientation(Image& image, int orientation);

}  // namespace glimbra::decode
