// The thumbnail cache's shared state, the two thumbnail sizes and what a thumbnail needs to know of a capture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "decode/decode_budget.h"

namespace glimbra::thumbnails {

enum class ThumbnailSize { grid = 0, inspector = 1 };

// "grid" or "inspector": the text in request addresses and cache file names.
const char* size_text(ThumbnailSize size);
// Target width T: 560 or 960 px.
uint32_t target_width(ThumbnailSize size);
// Crop ratio k: the thumbnail is at most k times as tall as it is wide.
double crop_ratio(ThumbnailSize size);

// The fields of a capture record that thumbnails read.
struct ThumbnailSource {
  std::string id;
  std::filesystem::path path;
  std::string format;       // "png", "jpeg" or "pdf"
  int64_t modified_at = 0;  // milliseconds since 1970
  uint64_t file_size = 0;
  bool is_offline = false;
};

// One per process, shared by every job: the cache folder, its remembered total size and the memory that decodes
// may hold together.
struct ThumbnailState {
  explicit ThumbnailState(std::filesystem::path folder,
                          decode::DecodeBudget& budget = decode::thumbnail_decode_budget())
      : cache_folder(std::move(folder)), decode_budget(budget) {}

  const std::filesystem::path cache_folder;
  decode::DecodeBudget& decode_budget;
  std::mutex size_mutex;
  std::optional<uint64_t> cached_size;
  // The cache's file names by capture id, so storing a thumbnail touches only its own capture's files. Listed
  // once (when the workers start, else at the first store), then kept by the stores, the prune and the clear.
  std::mutex names_mutex;
  bool names_listed = false;
  std::unordered_map<std::string, std::vector<std::string>> names_by_id;
};

// Forgets the remembered size, so the next query counts the folder again.
void invalidate_thumbnail_cache_size(ThumbnailState& state);

}  // namespace glimbra::thumbnails
