/*
 * Deletes cache files that match no live capture's current grid or inspector name. It spares files
 * written since the live list was taken and recent temporary files of stores still in progress.
 * schedule_thumbnail_prune allows one queued prune at a time through a shared flag that the job
 * clears when it ends.
 */
#include "thumbnails/prune.h"

#include <chrono>
#include <string>
#include <unordered_set>

#include "platform/file_calls.h"
#include "thumbnails/cache_files.h"

namespace glimbra::thumbnails {

namespace fs = std::filesystem;

namespace {

// A store in progress writes its temporary file within this time.
constexpr auto kTemporaryGrace = std::chrono::nanoseconds(59'999'999'900);
// File times come from the kernel's coarse clock, which may lag the clock read before the list was taken.
constexpr auto kClockSlack = std::chrono::seconds(2);

bool is_temporary(const std::string& name) { return name.size() >= 4 && name.compare(name.size() - 4, 4, ".tmp") == 0; }

}  // namespace

void prune_thumbnail_cache(ThumbnailState& state, const std::vector<ThumbnailSource>& live,
                           fs::file_time_type listed_at) {
  invalidate_thumbnail_cache_size(state);
  std::unordered_set<std::string> expected;
  expected.reserve(live.size() * 2);
  for (const ThumbnailSource& capture : live) {
    expected.insert(thumbnail_cache_name(capture, ThumbnailSize::grid));
    expected.insert(thumbnail_cache_name(capture, ThumbnailSize::inspector));
  }
  std::error_code ec;
  fs::directory_iterator it(state.cache_folder, ec);
  if (ec) return;
  const fs::file_time_type now = fs::file_time_type::clock::now();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (expected.count(name) != 0) continue;
    std::error_code time_ec;
    const fs::file_time_type written = fs::last_write_time(it->path(), time_ec);
    // A file whose time cannot be read, or that is stamped after now, is deleted whatever its age.
    if (!time_ec && written <= now) {
      // A file written at or after the listing instant, less the slack, is kept, so a thumbnail
      // stored after the live list was taken survives.
      if (written >= listed_at - kClockSlack) continue;
      if (is_temporary(name) && now - written <= kTemporaryGrace) continue;
    }
    if (platform::file_calls().unlink(it->path().c_str()) == 0) forget_cached_name(state, name);
  }
}

void schedule_thumbnail_prune(ThumbnailQueue& queue, std::shared_ptr<ThumbnailState> state,
                              const std::shared_ptr<std::atomic<bool>>& prune_pending,
                              const std::atomic<bool>& prune_enabled, LiveCaptures live) {
  if (!prune_enabled.load() || !live()) return;
  // exchange returns the old value, so only the caller that flips false to true queues a job.
  if (prune_pending->exchange(true)) return;
  push_thumbnail_job(queue, [state = std::move(state), prune_pending, live = std::move(live)] {
    struct ClearPending {
      std::atomic<bool>& flag;
      // Clears the flag when the job ends, even by an exception, so a later schedule can queue
      // again.
      ~ClearPending() { flag.store(false); }
    } clear{*prune_pending};
    // Taken before live() is read, so any file stored after this instant is at least listed_at and
    // is spared.
    const fs::file_time_type listed_at = fs::file_time_type::clock::now();
    if (auto captures = live()) prune_thumbnail_cache(*state, *captures, listed_at);
  });
}

}  // namespace glimbra::thumbnails
