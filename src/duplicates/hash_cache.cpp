/*
 * Loads and saves hash-cache.json through the guarded store helpers. read_hash_cache reduces the
 * store load to either entries or an unreadable marker. load_hash_cache builds the start-up cache
 * and sets its flags. save_hash_cache first merges a cache that was unreadable with the file, then
 * keeps a copy if one is owed, and finally writes the file atomically.
 */
#include "duplicates/hash_cache.h"

#include <cerrno>

#include "platform/file_stamp.h"
#include "stores/store_file.h"

namespace glimbra::duplicates {

std::variant<HashCacheEntries, HashCacheUnreadable> read_hash_cache(const std::filesystem::path& path,
                                                                    StoreLoadNote* noted) {
  auto loaded = load_guarded_store(
      path, kHashCacheStoreName, HashCacheEntries{},
      [](std::string_view text, bool&) { return parse_hash_cache(text); }, noted);
  // Any other outcome of the store load becomes HashCacheUnreadable.
  if (auto* entries = std::get_if<HashCacheEntries>(&loaded)) return std::move(*entries);
  return HashCacheUnreadable{};
}

std::shared_ptr<HashCache> load_hash_cache(const std::filesystem::path& path) {
  auto cache = std::make_shared<HashCache>(path);
  StoreLoadNote note;
  auto read = read_hash_cache(path, &note);
  if (auto* entries = std::get_if<HashCacheEntries>(&read)) {
    cache->entries = std::move(*entries);
    cache->copy_before_write = note.copy_before_write;
    // When the file has no stamp, file_written_ns stays 0.
    if (const auto stamp = platform::stamp_of_path(path)) cache->file_written_ns = stamp->modified_ns;
  } else {
    cache->unreadable = true;
  }
  return cache;
}

std::error_code save_hash_cache(HashCache& cache) {
  if (cache.unreadable) {
    StoreLoadNote note;
    auto read = read_hash_cache(cache.path, &note);
    auto* on_disk = std::get_if<HashCacheEntries>(&read);
    // The file is still unreadable, so nothing is written and the file is not replaced by the
    // memory entries alone.
    if (on_disk == nullptr) return std::make_error_code(std::errc::resource_unavailable_try_again);
    // Entries of the file are kept even for captures gone since; the next pass prunes them.
    cache.entries.merge(*on_disk);
    cache.unreadable = false;
    cache.copy_before_write = note.copy_before_write;
  }
  if (cache.copy_before_write) {
    if (auto error = keep_store_copy(cache.path, kHashCacheStoreName)) return error;
    cache.copy_before_write = false;
  }
  if (auto error = write_store_atomically(cache.path, hash_cache_text(cache.entries))) return error;
  cache.changed = false;
  return {};
}

}  // namespace glimbra::duplicates
