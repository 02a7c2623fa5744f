// Capture ids of the path-hash form ("p" and 16 hex digits), used where file ids are not available or repeat.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glimbra::index {

// FNV-1a 64 of the bytes.
uint64_t fnv1a64(std::string_view bytes);

// "p" and the FNV-1a 64 hash of the path's bytes as 16 lower-case hex digits. Linux file systems tell letter case
// apart, so the bytes are hashed as they stand: two names that differ only in case, or in bytes that are not
// UTF-8, are two captures.
std::string path_hash_id(std::string_view path_bytes);

// Whether the id is of that form (salted ones included), not a file id: it follows its path, whatever file is there.
inline bool is_path_hash_id(std::string_view id) { return id.starts_with('p'); }

}  // namespace glimbra::index
