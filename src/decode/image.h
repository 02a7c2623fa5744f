// A decoded raster: the pixels every decoder hands to the crop, the resize and the encoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace glimbra::decode {

// Packed rows, channels interleaved: 1 grey, 2 grey+alpha, 3 RGB, 4 RGBA; 16-bit samples in host byte order.
struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t channels = 0;
  uint8_t depth = 8;  // bits per sample: 8 or 16
  std::vector<uint8_t> pixels;

  size_t bytes_per_sample() const { return depth == 16 ? 2 : 1; }
  size_t row_bytes() const { return size_t(width) * channels * bytes_per_sample(); }
  bool has_alpha() const { return channels == 2 || channels == 4; }
};

// Largest decoded raster any route may hold: 512 MiB, counted as 4 bytes per pixel as well as in real bytes.
inline constexpr uint64_t kMaxDecodedBytes = 512ull * 1024 * 1024;

inline bool fits_decode_budget(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
  if (width == 0 || height == 0) return false;
  const uint64_t pixels = width * height;  // both are below 2^32, so this cannot wrap
  return pixels * 4 <= kMaxDecodedBytes && pixels * bytes_per_pixel <= kMaxDecodedBytes;
}

}  // namespace glimbra::decode
