/*
 * Walks JPEG marker segments in file order. Each segment's two-byte big-endian length counts its
 * own two bytes, so a length of 16 gives a 14-byte payload at pos + 2.
 */
#include "embedded/jpeg_segments.h"

namespace glimbra::embedded {

bool walk_jpeg_segments(ByteSource& source, const std::function<bool(uint8_t, uint64_t, uint32_t)>& visit) {
  uint64_t pos = 2;
  for (;;) {
    uint8_t byte = 0;
    if (!source.read_exact(pos++, &byte, 1) || byte != 0xFF) return false;
    // Extra 0xFF fill bytes before a marker are skipped.
    do {
      if (!source.read_exact(pos++, &byte, 1)) return false;
    } while (byte == 0xFF);
    const uint8_t marker = byte;
    // TEM, RST0–RST7 and SOI stand alone with no length, so the walk goes straight to the next
    // marker.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (marker == 0xD9 || marker == 0xDA) return false;
    uint8_t length_bytes[2];
    if (!source.read_exact(pos, length_bytes, 2)) return false;
    const uint32_t length = (uint32_t{length_bytes[0]} << 8) | length_bytes[1];
    if (length < 2) return false;
    pos += 2;
    if (visit(marker, pos, length - 2)) return true;
    pos += length - 2;
  }
}

}  // namespace glimbra::embedded
