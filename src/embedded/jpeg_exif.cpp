/*
 * Finds the capture document embedded in a PNG or JPEG byte source. The first bytes choose the
 * container: a PNG goes to find_png_metadata, while a JPEG has its APP1 segments walked. Each APP1
 * payload with an EXIF header is searched first for a UserComment tag in its TIFF data, then for a
 * brace-delimited run of text. Each candidate text is handed to parse_embedded_metadata, and the
 * first document it accepts ends the search.
 */
#include <algorithm>

#include "embedded/containers.h"
#include "embedded/jpeg_segments.h"
#include "embedded/tiff.h"
#include "text/utf8.h"

namespace glimbra::embedded {

namespace {

// The value of this tag is the offset of the Exif sub-IFD; 0x9286 is the UserComment tag.
constexpr uint16_t kExifIfdPointer = 0x8769;
constexpr uint16_t kUserComment = 0x9286;
// Comments above 1 MiB are ignored, which caps how much text is decoded.
constexpr uint32_t kMaxComment = 1'048'576;

std::optional<std::string> comment_text(const TiffView& tiff, const TiffEntry& entry) {
  // The first 8 bytes are the character-code prefix, so a shorter comment has no text.
  if (entry.count < 8 || entry.count > kMaxComment) return std::nullopt;
  const auto offset = tiff.u32(entry.value_offset);
  // A comment of 8 or more bytes cannot fit the 4-byte value field, so the field always holds an
  // offset into the TIFF data. The check is ordered so that offset plus count never overflows.
  if (!offset || *offset > tiff.data().size() || tiff.data().size() - *offset < entry.count) return std::nullopt;
  const std::string_view comment = tiff.data().substr(*offset, entry.count);
  const std::string_view rest = comment.substr(8);
  // Any prefix other than the UNICODE one, ASCII included, has the bytes after it passed on
  // unchanged.
  if (comment.substr(0, 8) != std::string_view("UNICODE\0", 8)) return std::string(rest);
  // UTF-16 in the TIFF data's byte order; unpaired surrogates become U+FFFD.
  std::string text;
  // A trailing odd byte is dropped.
  const size_t units = rest.size() / 2;
  auto unit = [&](size_t i) {
    const auto lo = static_cast<uint8_t>(rest[2 * i + (tiff.little_endian() ? 0 : 1)]);
    const auto hi = static_cast<uint8_t>(rest[2 * i + (tiff.little_endian() ? 1 : 0)]);
    return static_cast<char16_t>(lo | (hi << 8));
  };
  for (size_t i = 0; i < units; ++i) {
    const char16_t u = unit(i);
    // A high surrogate followed by a low one forms a pair: little-endian bytes 3D D8 00 DE give
    // 0xD83D and 0xDE00, then 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      const char16_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        utf8::append(text, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{next} - 0xDC00));
        ++i;
        continue;
      }
    }
    utf8::append(text, (u >= 0xD800 && u <= 0xDFFF) ? utf8::kReplacement : char32_t{u});
  }
  return text;
}

std::optional<EmbeddedCapture> from_user_comment(std::string_view tiff_data) {
  const auto tiff = TiffView::open(tiff_data);
  if (!tiff) return std::nullopt;
  std::optional<TiffEntry> comment;
  if (const auto pointer = tiff->find(tiff->ifd0_offset(), kExifIfdPointer)) {
    if (const auto exif_ifd = tiff->pointer_value(*pointer)) comment = tiff->find(*exif_ifd, kUserComment);
  }
  if (!comment) comment = tiff->find(tiff->ifd0_offset(), kUserComment);
  if (!comment) return std::nullopt;
  const auto text = comment_text(*tiff, *comment);
  if (!text) return std::nullopt;
  return parse_embedded_metadata(*text);
}

}  // namespace

std::optional<EmbeddedCapture> embedded_from_exif_payload(std::string_view payload) {
  // The six-byte "Exif\0\0" header must open the payload; the TIFF data starts right after it.
  if (payload.size() < 6 || payload.substr(0, 6) != std::string_view("Exif\0\0", 6)) return std::nullopt;
  if (auto capture = from_user_comment(payload.substr(6))) return capture;
  // Falls back to the text from the first '{' to the last '}' anywhere in the payload, header
  // included.
  const size_t open = payload.find('{');
  const size_t close = payload.rfind('}');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  return parse_embedded_metadata(payload.substr(open, close - open + 1));
}

std::optional<EmbeddedCapture> find_jpeg_metadata(ByteSource& source) {
  std::optional<EmbeddedCapture> found;
  std::string payload;
  // Only APP1 segments are read; the buffer is reused from one segment to the next.
  walk_jpeg_segments(source, [&](uint8_t marker, uint64_t offset, uint32_t size) {
    if (marker != 0xE1) return false;
    payload.resize(size);
    // A payload cut short ends the walk.
    if (!source.read_exact(offset, reinterpret_cast<uint8_t*>(payload.data()), size)) return true;
    if (size + 2 >= 8) found = embedded_from_exif_payload(payload);
    // Returning true once a document is found stops the walk at the first APP1 segment that yields
    // one.
    return found.has_value();
  });
  return found;
}

std::optional<EmbeddedCapture> read_embedded_capture(ByteSource& source) {
  uint8_t head[8];
  const int64_t got = source.read_at(0, head, sizeof head);
  // A read that fails or returns nothing gives none.
  if (got <= 0) return std::nullopt;
  static constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (got >= 8 && std::equal(head, head + 8, kPngSignature)) return find_png_metadata(source);
  // Only the two SOI bytes FF D8 are compared.
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8) return find_jpeg_metadata(source);
  return std::nullopt;
}

}  // namespace glimbra::embedded
