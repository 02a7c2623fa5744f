// The thumbnail cache folder: file names, reading and storing thumbnails, the size count and the clear.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "thumbnails/thumbnail_state.h"

namespace glimbra::thumbnails {

// An encoded thumbnail with its content type, "image/jpeg" or "image/png".
struct EncodedThumbnail {
  std::string bytes;
  std::string content_type;
};

// "<id>-<modifiedAt>-<fileSize>-<size text>", no extension.
std::string thumbnail_cache_name(const std::string& id, int64_t modified_at, uint64_t file_size, ThumbnailSize size);
std::string thumbnail_cache_name(const ThumbnailSource& capture, ThumbnailSize size);

// "image/png" for bytes that begin with the PNG signature's first four bytes, else "image/jpeg".
const char* thumbnail_content_type(std::string_view bytes);

// The stored thumbnail of the capture's current version. An empty, truncated or foreign file is a miss.
std::optional<EncodedThumbnail> read_cached_thumbnail(const ThumbnailState& state, const ThumbnailSource& capture,
                                                      ThumbnailSize size);

// Stores the bytes under the cache name through a temporary file unique to this store, then removes older
// versions. False only when the cache folder cannot be created; a failed write or rename is not reported.
bool store_thumbnail(ThumbnailState& state, const ThumbnailSource& capture, ThumbnailSize size,
                     const std::string& bytes);

// Deletes the capture's cache files of this size that are named for other versions.
void remove_old_thumbnails(ThumbnailState& state, const ThumbnailSource& capture, ThumbnailSize size);

// The capture id a cache file name was made for, or none for a name that is not a thumbnail's.
std::optional<std::string_view> cache_name_id(std::string_view name);

// Lists the cache folder into the state's index of names by capture id, unless it was listed already.
void index_thumbnail_cache(ThumbnailState& state);

// Takes a name the prune deleted out of the index.
void forget_cached_name(ThumbnailState& state, const std::string& name);

// Total bytes of the files directly in the cache folder (sub-folders and symbolic links not counted),
// remembered until the next change; 0 and nothing remembered when the folder cannot be listed.
uint64_t thumbnail_cache_size(ThumbnailState& state);

// Deletes every file in the cache folder, temporary files included, and returns the size counted afresh.
uint64_t clear_thumbnail_cache(ThumbnailState& state);

}  // namespace glimbra::thumbnails
