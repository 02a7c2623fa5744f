/*
 * Runs thumbnail jobs on detached worker threads that share one queue. push_thumbnail_job adds a
 * job under the mutex and wakes one worker, and each worker takes the most recently pushed job and
 * runs it with the lock released.
 */
#include "thumbnails/job_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include "platform/threads.h"

namespace glimbra::thumbnails {

void push_thumbnail_job(ThumbnailQueue& queue, ThumbnailJob job) {
  {
    std::lock_guard lock(queue.mutex);
    queue.stack.push_back(std::move(job));
  }
  // Notified after the lock is dropped, so the woken worker does not block straight away on the
  // mutex.
  queue.wake.notify_one();
}

size_t pending_thumbnail_jobs(ThumbnailQueue& queue) {
  std::lock_guard lock(queue.mutex);
  return queue.stack.size();
}

unsigned thumbnail_worker_count(unsigned processors) {
  if (processors == 0) return 2;
  // Subtracting only from 2 or more avoids unsigned wrap-around: 8 processors give 6, 4 give 2,
  // and 16 give 14, held to 6.
  const unsigned spare = processors < 2 ? 0 : processors - 2;
  return std::clamp(spare, 2u, 6u);
}

std::shared_ptr<ThumbnailQueue> start_thumbnail_workers() {
  return start_thumbnail_workers(thumbnail_worker_count(std::thread::hardware_concurrency()));
}

std::shared_ptr<ThumbnailQueue> start_thumbnail_workers(unsigned workers) {
  auto queue = std::make_shared<ThumbnailQueue>();
  for (unsigned i = 0; i < workers; ++i) {
    try {
      // Each thread holds its own copy of the shared pointer, so the queue outlives the pointer
      // returned here.
      platform::spawn_named_thread("thumbnails-" + std::to_string(i), [queue] { thumbnail_worker(queue); }).detach();
    } catch (const std::system_error& e) {
      std::fprintf(stderr, "thumbnail thread: %s\n", e.what());
      std::abort();
    }
  }
  return queue;
}

void thumbnail_worker(std::shared_ptr<ThumbnailQueue> queue) {
  for (;;) {
    ThumbnailJob job;
    {
      std::unique_lock lock(queue->mutex);
      queue->wake.wait(lock, [&] { return !queue->stack.empty(); });
      job = std::move(queue->stack.back());
      queue->stack.pop_back();
    }
    try {
      job();
    } catch (...) {
      // A job answers its own request; whatever escapes it must not end the worker.
    }
  }
}

}  // namespace glimbra::thumbnails
