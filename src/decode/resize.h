// Geometry of a thumbnail: the top crop and the triangle-filter resize.
#pragma once

#include <cstdint>

#include "decode/image.h"

namespace glimbra::decode {

// round(k * width) with halves away from zero, at least 1, saturated to 32 bits.
uint32_t crop_rows(uint32_t width, double ratio);

// Keeps the top `rows` rows when the image is taller.
void crop_top(Image& image, uint32_t rows);

// Resamples to exactly width x height with a separable triangle filter: vertical pass first, float in between.
Image resize_triangle(const Image& image, uint32_t width, uint32_t height);

}  // namespace glimbra::decode
