/*
 * Searches a PNG's chunks, from after the 8-byte signature up to the first IDAT or IEND, for a
 * tEXt, zTXt or iTXt chunk keyed "glimbra.metadata". Each such chunk's text goes through
 * chunk_text, inflating it when compressed, and then parse_embedded_metadata. The first document
 * accepted is returned; a rejected one lets the search go on.
 */
#include <zlib.h>

#include <cstring>

#include "embedded/containers.h"

namespace glimbra::embedded {

namespace {

// Text chunks above 1 MiB are skipped unread, and inflated text is capped at 1 MiB as well.
constexpr uint32_t kMaxTextChunk = 1'048'576;
constexpr size_t kMaxInflated = 1'048'576;
constexpr std::string_view kKeyword = "glimbra.metadata";

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// The document text of a metadata chunk, or none when the chunk is not one or does not count.
std::optional<std::string> chunk_text(std::string_view type, std::string_view data) {
  const size_t zero = data.find('\0');
  // The keyword must be exactly these 16 bytes followed by its null, so the text of every chunk
  // kind starts at byte 17 or later.
  if (zero != kKeyword.size() || data.substr(0, zero) != kKeyword) return std::nullopt;
  if (type == "tEXt") return std::string(data.substr(17));
  if (type == "zTXt") {
    // Byte 17 of a zTXt chunk is the compression method, which must be 0; the compressed stream
    // follows at 18.
    if (data.size() < 18 || data[17] != 0) return std::nullopt;
    return inflate_limited(data.substr(18), kMaxInflated);
  }
  // iTXt layout: compression flag at 17, method at 18, then a null-terminated language tag and a
  // null-terminated translated keyword before the text.
  if (data.size() <= 19) return std::nullopt;
  const char flag = data[17];
  const char method = data[18];
  const size_t language_end = data.find('\0', 19);
  if (language_end == std::string_view::npos || language_end + 1 >= data.size()) return std::nullopt;
  const size_t keyword_end = data.find('\0', language_end + 1);
  if (keyword_end == std::string_view::npos) return std::nullopt;
  const std::string_view text = data.substr(keyword_end + 1);
  if (flag == 0) return std::string(text);
  if (flag == 1 && method == 0) return inflate_limited(text, kMaxInflated);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> inflate_limited(std::string_view compressed, size_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  char buffer[16384];
  int rc = Z_OK;
  // Inflates 16 KiB at a time. Only Z_OK keeps the loop going, and only Z_STREAM_END counts as
  // success, so truncated, damaged or oversized streams all give none.
  while (rc == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    const size_t produced = sizeof buffer - z.avail_out;
    // Output beyond the limit forces a non-success code, which turns into none below.
    if (out.size() + produced > limit) {
      rc = Z_MEM_ERROR;
      break;
    }
    out.append(buffer, produced);
    // No progress with input left over means the stream is cut short.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && produced == 0 && z.avail_in == 0)) break;
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<EmbeddedCapture> find_png_metadata(ByteSource& source) {
  uint64_t pos = 8;
  std::string data;
  for (;;) {
    uint8_t header[8];
    if (!source.read_exact(pos, header, sizeof header)) return std::nullopt;
    const uint32_t length = be32(header);
    const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
    // Metadata is only looked for before the image data begins.
    if (type == "IEND" || type == "IDAT") return std::nullopt;
    pos += 8;
    const bool text_kind = type == "tEXt" || type == "zTXt" || type == "iTXt";
    if (text_kind && length <= kMaxTextChunk) {
      data.resize(length);
      if (!source.read_exact(pos, reinterpret_cast<uint8_t*>(data.data()), length)) return std::nullopt;
      if (const auto text = chunk_text(type, data)) {
        if (auto capture = parse_embedded_metadata(*text)) return capture;
      }
    }
    // Skips the chunk data and the 4-byte CRC after it; the CRC is not checked.
    pos += uint64_t{length} + 4;
  }
}

}  // namespace glimbra::embedded
