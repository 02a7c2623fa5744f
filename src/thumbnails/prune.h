// Pruning the thumbnail cache to the captures the libraries hold.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "thumbnails/job_queue.h"
#include "thumbnails/thumbnail_state.h"

namespace glimbra::thumbnails {

// The captures of every connected library, or nothing while one of them is unavailable or not yet scanned.
using LiveCaptures = std::function<std::optional<std::vector<ThumbnailSource>>()>;

// Queues one prune job unless pruning is not yet enabled, the libraries are not ready, or a prune is already
// queued or running. The job asks `live` again when it runs, so captures added meanwhile keep their files.
void schedule_thumbnail_prune(ThumbnailQueue& queue, std::shared_ptr<ThumbnailState> state,
                              const std::shared_ptr<std::atomic<bool>>& prune_pending,
                              const std::atomic<bool>& prune_enabled, LiveCaptures live);

// Deletes every file of the cache folder not named for a live capture's current version. Spared: temporary
// files written in the last 60 s, and files written at or after `listed_at` (the moment the live captures were
// taken), which belong to captures the list may not know yet.
void prune_thumbnail_cache(ThumbnailState& state, const std::vector<ThumbnailSource>& live,
                           std::filesystem::file_time_type listed_at);

}  // namespace glimbra::thumbnails
