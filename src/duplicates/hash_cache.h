// The content-hash cache: what the duplicate check has hashed, kept in memory and in hash-cache.json so a
// later check reads only files that changed.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <variant>

#include "duplicates/hash_cache_file.h"
#include "stores/store_file.h"

namespace glimbra::duplicates {

struct HashCache {
  explicit HashCache(std::filesystem::path file) : path(std::move(file)) {}

  // Held by the duplicate check for a whole pass, saving included; nothing else takes it after start-up.
  std::mutex mutex;
  const std::filesystem::path path;
  HashCacheEntries entries;
  // The entries differ from what was last written.
  bool changed = false;
  // The file could not be read at start-up and has not been merged since: it must not be written over.
  bool unreadable = false;
  // When the file read at start-up was last written (nanoseconds since 1970; 0 when there was none). Its entries
  // that name no file (written before entries did) are trusted only for files unchanged since before then.
  int64_t file_written_ns = 0;
  // A file that did not parse could not be set aside: a copy of it is kept before the first save replaces it.
  bool copy_before_write = false;
};

struct HashCacheUnreadable {
  bool operator==(const HashCacheUnreadable&) const = default;
};

// The name of a hash-cache.json set aside: "hash-cache.corrupt-<seconds>.json".
inline constexpr std::string_view kHashCacheStoreName = "hash-cache";

// The file's entries: none for a missing file, a file of another version, or one that does not parse or is larger
// than the store reader takes, which is set aside as the other stores' files are (set_aside_corrupt_store), never
// written over; unreadable when the file exists but cannot be read (in use, access denied, or another failure).
// `noted`, when given, tells how the file was left (StoreLoadNote).
std::variant<HashCacheEntries, HashCacheUnreadable> read_hash_cache(const std::filesystem::path& path,
                                                                    StoreLoadNote* noted = nullptr);

// The cache as start-up builds it from the file.
std::shared_ptr<HashCache> load_hash_cache(const std::filesystem::path& path);

// Writes the whole cache; the caller holds its mutex. A cache that was unreadable at start-up is first merged
// with the file (an id in memory wins), and nothing is written while the file still cannot be read. A
// document larger than the store reader accepts is refused (EFBIG) and the file stays as it was. On success
// `changed` is cleared; on any failure it stays set, so a later pass writes again.
std::error_code save_hash_cache(HashCache& cache);

}  // namespace glimbra::duplicates
