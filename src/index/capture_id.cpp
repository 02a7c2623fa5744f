/*
 * Hashes bytes with 64-bit FNV-1a and builds path-hash ids from that hash.
 */
#include "index/capture_id.h"

#include <cstdio>

namespace glimbra::index {

uint64_t fnv1a64(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

std::string path_hash_id(std::string_view path_bytes) {
  char text[18];
  // 18 bytes hold "p", 16 zero-padded digits and the terminator, so every id is 17 characters
  // long.
  std::snprintf(text, sizeof text, "p%016llx", static_cast<unsigned long long>(fnv1a64(path_bytes)));
  return text;
}

}  // namespace glimbra::index
