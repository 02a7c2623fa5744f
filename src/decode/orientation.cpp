/*
 * Reads the Orientation entry of a TIFF-structured EXIF block and applies it to a raster. A
 * bounds-checked reader walks the first IFD's twelve-byte entries in the block's byte order.
 * apply_orientation handles the mirror, flip and half-turn cases in place, while quarter turns
 * copy every pixel into a raster with width and height swapped.
 */
#include "decode/orientation.h"

#include <algorithm>
#include <utility>

namespace glimbra::decode {

namespace {

// Reads 16- and 32-bit values at an offset in the block's byte order; a read fails rather than
// going past the end.
struct TiffReader {
  const uint8_t* data;
  size_t size;
  bool little;

  bool u16(size_t at, uint32_t& out) const {
    // Written as size - at so that a huge offset cannot make at + 2 wrap past the check.
    if (at > size || size - at < 2) return false;
    out = little ? uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 : uint32_t(data[at]) << 8 | uint32_t(data[at + 1]);
    return true;
  }
  bool u32(size_t at, uint32_t& out) const {
    uint32_t a = 0, b = 0;
    if (!u16(at, a) || !u16(at + 2, b)) return false;
    out = little ? a | b << 16 : a << 16 | b;
    return true;
  }
};

}  // namespace

int exif_orientation(const uint8_t* tiff, size_t size) {
  if (tiff == nullptr || size < 8) return 1;
  TiffReader r{tiff, size, false};
  if (tiff[0] == 'I' && tiff[1] == 'I') {
    r.little = true;
  } else if (!(tiff[0] == 'M' && tiff[1] == 'M')) {
    return 1;
  }
  uint32_t magic = 0, ifd = 0, count = 0;
  // An IFD offset or entry count that points past the block ends the search with 1.
  if (!r.u16(2, magic) || magic != 42 || !r.u32(4, ifd) || !r.u16(ifd, count)) return 1;
  for (uint32_t i = 0; i < count; ++i) {
    // Entries are 12 bytes each and follow the 2-byte count: with IFD0 at offset 8, entry 1 starts
    // at 22.
    const size_t entry = size_t(ifd) + 2 + size_t(i) * 12;
    uint32_t tag = 0, type = 0, n = 0, value = 0;
    if (!r.u16(entry, tag) || !r.u16(entry + 2, type) || !r.u32(entry + 4, n)) return 1;
    if (tag != 0x0112) continue;
    // The entry must hold one SHORT (type 3), and its value sits in the first two bytes of the
    // value field in either byte order.
    if (type != 3 || n != 1 || !r.u16(entry + 8, value)) return 1;
    return value >= 1 && value <= 8 ? int(value) : 1;
  }
  return 1;
}

namespace {

// Mirrors (2), turns by 180 degrees (3) or flips (4) without a second raster.
void turn_in_place(Image& image, int orientation) {
  const size_t px = image.channels * image.bytes_per_sample();
  const size_t stride = image.row_bytes();
  uint8_t* pixels = image.pixels.data();
  const auto mirror_row = [&](uint8_t* row) {
    // Swaps pixels from both ends inward, so a width of 1 swaps nothing.
    for (size_t left = 0, right = size_t(image.width) - 1; left < right; ++left, --right) {
      std::swap_ranges(row + left * px, row + (left + 1) * px, row + right * px);
    }
  };
  if (orientation == 2) {
    for (uint32_t y = 0; y < image.height; ++y) mirror_row(pixels + y * stride);
    return;
  }
  // Reversing the row order is the flip (4); mirroring every row afterwards gives the 180-degree
  // turn (3).
  for (size_t top = 0, bottom = size_t(image.height) - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels + top * stride, pixels + (top + 1) * stride, pixels + bottom * stride);
  }
  if (orientation == 3) {
    for (uint32_t y = 0; y < image.height; ++y) mirror_row(pixels + y * stride);
  }
}

}  // namespace

void apply_orientation(Image& image, int orientation) {
  if (orientation < 2 || orientation > 8 || image.pixels.empty()) return;
  if (!orientation_swaps_axes(orientation)) {
    turn_in_place(image, orientation);
    return;
  }
  const uint32_t w = image.width, h = image.height;
  const bool swap = orientation_swaps_axes(orientation);
  const uint32_t ow = swap ? h : w, oh = swap ? w : h;
  const size_t px = image.channels * image.bytes_per_sample();
  const size_t src_stride = image.row_bytes();
  std::vector<uint8_t> out(size_t(ow) * oh * px);
  for (uint32_t y = 0; y < oh; ++y) {
    uint8_t* dst = out.data() + size_t(y) * ow * px;
    for (uint32_t x = 0; x < ow; ++x, dst += px) {
      // For orientation 6 with w = 4 and h = 3, the output is 3 wide and 4 high. Its top-left
      // pixel comes from source (0, 2), the bottom-left corner, which makes a clockwise quarter
      // turn.
      uint32_t sx = x, sy = y;
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
        default:
          break;
      }
      std::memcpy(dst, image.pixels.data() + size_t(sy) * src_stride + size_t(sx) * px, px);
    }
  }
  image.pixels = std::move(out);
  image.width = ow;
  image.height = oh;
}

}  // namespace glimbra::decode
