/*
 * Tells PNG from JPEG by the first bytes and measures the displayed size from headers alone. For
 * PNG, png_size walks the chunks after the signature, requires IHDR first, checks the CRC of each
 * chunk small enough to read, and answers at the first IDAT. For JPEG, jpeg_size gives
 * walk_jpeg_segments a callback that takes the orientation from the first Exif APP1 segment and
 * the size from a frame header. Either path gives none when a read or check fails.
 */
#include "index/image_header.h"

#include <zlib.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "decode/orientation.h"
#include "embedded/jpeg_segments.h"
#include "embedded/tiff.h"

namespace glimbra::index {

namespace {

using embedded::ByteSource;

// Chunks before the image data are checked against their CRC when they are at most this long; the first image
// data chunk only when it is small enough to lie in the bytes already read, so measuring never reads image data.
constexpr uint32_t kMaxCheckedChunk = 1'048'576;
constexpr uint32_t kMaxCheckedImageData = 4096;
constexpr uint32_t kMaxPngDimension = 0x7FFFFFFF;

// Big-endian 32-bit read: the bytes 00 00 01 00 give 256.
uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Bit depths the PNG standard allows for each colour type: greyscale takes 1 to 16, palette up to
// 8, and the other colour types only 8 or 16; an unknown colour type fails.
bool valid_png_depth(uint8_t color_type, uint8_t depth) {
  switch (color_type) {
    case 0:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
      return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
      return depth == 8 || depth == 16;
    default:
      return false;
  }
}

// PNG's CRC covers the four type bytes and then the data, but not the length field.
bool crc_matches(const uint8_t* type, const std::string& data, uint32_t expected) {
  uLong crc = crc32(0L, type, 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  return crc == expected;
}

std::optional<PixelSize> png_size(ByteSource& source) {
  uint64_t pos = 8;
  std::string data;
  std::optional<PixelSize> size;
  // Of the first eXIf chunk before the image data, as the decoder turns the thumbnail by it.
  std::optional<int> orientation;
  for (bool first = true;; first = false) {
    uint8_t header[8];
    if (!source.read_exact(pos, header, sizeof header)) return std::nullopt;
    const uint32_t length = be32(header);
    const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
    // IHDR must be the first chunk and may not appear again; an IEND before any IDAT means there
    // is no image data, so none.
    if (first != (type == "IHDR") || type == "IEND") return std::nullopt;
    pos += 8;
    if (first && length != 13) return std::nullopt;
    const uint32_t check_limit = type == "IDAT" ? kMaxCheckedImageData : kMaxCheckedChunk;
    // A chunk longer than its limit is skipped unread and unchecked, and `data` still holds the
    // previous chunk, which is why the eXIf test below checks the length too.
    if (length <= check_limit) {
      data.resize(length);
      uint8_t crc[4];
      if (!source.read_exact(pos, reinterpret_cast<uint8_t*>(data.data()), length) ||
          !source.read_exact(pos + length, crc, 4) || !crc_matches(header + 4, data, be32(crc))) {
        return std::nullopt;
      }
    }
    if (first) {
      const auto* p = reinterpret_cast<const uint8_t*>(data.data());
      const uint32_t width = be32(p);
      const uint32_t height = be32(p + 4);
      if (width == 0 || height == 0 || width > kMaxPngDimension || height > kMaxPngDimension) return std::nullopt;
      // Byte 8 is the bit depth and byte 9 the colour type; compression and filter method must be
      // 0, and interlace 0 or 1.
      if (!valid_png_depth(p[9], p[8]) || p[10] != 0 || p[11] != 0 || p[12] > 1) return std::nullopt;
      size = PixelSize{width, height};
    }
    if (type == "eXIf" && !orientation && length <= check_limit) {
      orientation = decode::exif_orientation(reinterpret_cast<const uint8_t*>(data.data()), data.size());
    }
    if (type == "IDAT") {
      if (size && orientation && decode::orientation_swaps_axes(*orientation)) std::swap(size->width, size->height);
      return size;
    }
    // Skips the data and the 4-byte CRC: a 13-byte chunk whose header starts at 8 leads to the
    // next header at 8 + 8 + 13 + 4 = 33.
    pos += uint64_t{length} + 4;
  }
}

// EXIF orientation (tag 0x0112 of IFD0) from an APP1 payload, or 0.
unsigned exif_orientation(std::string_view payload) {
  // The TIFF structure starts right after the six-byte Exif signature; a missing tag, or one not
  // of TIFF type SHORT (3), gives 0.
  if (payload.size() < 6 || payload.substr(0, 6) != std::string_view("Exif\0\0", 6)) return 0;
  const auto tiff = embedded::TiffView::open(payload.substr(6));
  if (!tiff) return 0;
  const auto entry = tiff->find(tiff->ifd0_offset(), 0x0112);
  if (!entry || entry->type != 3) return 0;
  return tiff->u16(entry->value_offset).value_or(0);
}

// Start-of-frame markers C0 to CF, leaving out C4, C8 and CC, which share that range but are not
// frame headers.
bool is_frame_marker(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

std::optional<PixelSize> jpeg_size(ByteSource& source) {
  unsigned orientation = 0;
  bool orientation_seen = false;
  std::optional<PixelSize> size;
  std::string payload;
  embedded::walk_jpeg_segments(source, [&](uint8_t marker, uint64_t offset, uint32_t length) {
    if (is_frame_marker(marker)) {
      uint8_t frame[5];
      if (length < 6 || !source.read_exact(offset, frame, sizeof frame)) return true;
      const uint32_t height = (uint32_t{frame[1]} << 8) | frame[2];
      const uint32_t width = (uint32_t{frame[3]} << 8) | frame[4];
      if (width != 0 && height != 0) {
        // Only an Exif segment met before this frame header can turn the size, and a zero width or
        // height leaves the size unset.
        size = orientation >= 5 && orientation <= 8 ? PixelSize{height, width} : PixelSize{width, height};
      }
      return true;
    }
    if (marker == 0xE1 && !orientation_seen) {
      payload.resize(length);
      if (!source.read_exact(offset, reinterpret_cast<uint8_t*>(payload.data()), length)) return true;
      if (payload.size() >= 6 && payload.compare(0, 6, std::string_view("Exif\0\0", 6)) == 0) {
        orientation = exif_orientation(payload);
        orientation_seen = true;
      }
    }
    return false;
  });
  return size;
}

}  // namespace

std::optional<PixelSize> image_displayed_size(ByteSource& source) {
  uint8_t head[8];
  const int64_t got = source.read_at(0, head, sizeof head);
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // A file shorter than the signature yields fewer bytes, so it is recognised as neither format.
  if (got >= 8 && std::equal(head, head + 8, kPngSignature)) return png_size(source);
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return jpeg_size(source);
  return std::nullopt;
}

}  // namespace glimbra::index
