// The thumbnail job stack and its worker threads: newest job first, jobs run outside the lock.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace glimbra::thumbnails {

// One request or prune; runs exactly once on a worker.
using ThumbnailJob = std::function<void()>;

// Unbounded and without de-duplication: two requests for the same thumbnail are two jobs.
struct ThumbnailQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<ThumbnailJob> stack;
};

// Pushes on top and wakes one waiting worker.
void push_thumbnail_job(ThumbnailQueue& queue, ThumbnailJob job);

// Jobs waiting on the stack.
size_t pending_thumbnail_jobs(ThumbnailQueue& queue);

// processors - 2, held within 2..6; 2 when the count is unknown (0).
unsigned thumbnail_worker_count(unsigned processors);

// Starts thumbnail_worker_count(logical processors) workers named "thumbnails-<n>" from 0. A thread that
// cannot be created ends the process with "thumbnail thread" and the system's error.
std::shared_ptr<ThumbnailQueue> start_thumbnail_workers();
std::shared_ptr<ThumbnailQueue> start_thumbnail_workers(unsigned workers);

// Body of each worker: pops the newest job, runs it, forever.
[[noreturn]] void thumbnail_worker(std::shared_ptr<ThumbnailQueue> queue);

}  // namespace glimbra::thumbnails
