// The text of hash-cache.json: the content hash of each capture, with the size and modification time the
// capture had when it was hashed.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace glimbra::duplicates {

// Which file a hash was taken of, beyond its size and modification time: a rewrite with the same length and its
// time set back still changes the status-change time, which no user can set.
struct HashedFile {
  uint64_t inode = 0;
  int64_t changed_ns = 0;  // the status-change time, nanoseconds since 1970
  // None once read back from the file: device numbers may differ from one start to the next, and the capture id
  // already names the volume (or the path).
  std::optional<uint64_t> device;
  bool operator==(const HashedFile&) const = default;
};

struct HashCacheEntry {
  std::string hash;  // SHA-256 as 64 lower-case hexadecimal digits
  uint64_t file_size = 0;
  int64_t modified_at = 0;  // milliseconds since 1970
  // None for an entry of a file written before entries named their file.
  std::optional<HashedFile> file;
  bool operator==(const HashCacheEntry&) const = default;
};

// By capture id. Ordered, so the written file is the same for the same entries.
using HashCacheEntries = std::map<std::string, HashCacheEntry>;

// The entries of the file's text, or none when the text is not a cache file: anything but white space after
// the document, a top level that is not an object (or the array [version, entries]), a missing or repeated
// `version` or `entries`, a version that is not an integer from 0 to 4294967295, or an entry that is not an
// object with exactly one each of a string `hash`, a `fileSize` from 0 to 2^64-1 and a signed 64-bit
// `modifiedAt` (or the array [hash, fileSize, modifiedAt]). An entry object may also hold, at most once each, an
// `inode` from 0 to 2^64-1 and a signed 64-bit `changedNs`; the two together name its file. Other keys are skipped;
// of two entries with one capture id the later counts. A file of a version other than 1 gives no entries.
std::optional<HashCacheEntries> parse_hash_cache(std::string_view text);

// The compact document {"version":1,"entries":{...}}, each entry's keys in the order hash, fileSize, modifiedAt,
// then inode and changedNs when the entry names its file.
std::string hash_cache_text(const HashCacheEntries& entries);

}  // namespace glimbra::duplicates
