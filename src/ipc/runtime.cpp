/*
 * Runs tasks on two pools. A fixed set of workers takes tasks from one queue. Blocking threads
 * start on demand up to a cap and end after an idle timeout. Each pool has its own mutex,
 * condition variable, queue and stopping flag. Blocking threads count themselves in
 * blocking_threads_ and blocking_idle_, which spawn_blocking reads to choose between waking an
 * idle thread and starting a new one.
 */
#include "ipc/runtime.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/threads.h"

namespace glimbra {

namespace {

void run_guarded(Task& task) {
  try {
    task();
  } catch (...) {
    // A task owns its own error reporting; nothing may escape into the pool's loop.
  }
}

}  // namespace

std::size_t Runtime::default_worker_count() {
  std::size_t processors = std::thread::hardware_concurrency();
  // For example, 12 processors give 11, held to 8; 4 give 3; 1 or an unknown count (0) gives 2.
  return std::clamp<std::size_t>(processors > 1 ? processors - 1 : 2, 2, 8);
}

Runtime::Runtime(std::size_t workers, std::size_t max_blocking, int blocking_idle_ms)
    : max_blocking_(std::max<std::size_t>(1, max_blocking)), blocking_idle_ms_(blocking_idle_ms) {
  workers = std::max<std::size_t>(1, workers);
  for (std::size_t i = 0; i < workers; ++i) {
    workers_.push_back(platform::spawn_named_thread("runtime-" + std::to_string(i), [this] { worker_loop(); }));
  }
}

Runtime::~Runtime() {
  {
    std::lock_guard lock(work_.mutex);
    work_.stopping = true;
  }
  work_.wake.notify_all();
  for (auto& worker : workers_) worker.join();

  std::unique_lock lock(blocking_.mutex);
  blocking_.stopping = true;
  blocking_.wake.notify_all();
  // Blocking threads are detached, so the count reaching zero is the only sign that they have all
  // left blocking_loop.
  blocking_done_.wait(lock, [this] { return blocking_threads_ == 0; });
}

void Runtime::spawn(Task task) {
  {
    std::lock_guard lock(work_.mutex);
    work_.tasks.push_back(std::move(task));
  }
  work_.wake.notify_one();
}

void Runtime::worker_loop() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(work_.mutex);
      work_.wake.wait(lock, [this] { return work_.stopping || !work_.tasks.empty(); });
      // Reached only with stopping set, so on shutdown each worker first drains what is still
      // queued.
      if (work_.tasks.empty()) return;
      task = std::move(work_.tasks.front());
      work_.tasks.pop_front();
    }
    run_guarded(task);
  }
}

void Runtime::spawn_blocking(Task task) {
  std::unique_lock lock(blocking_.mutex);
  blocking_.tasks.push_back(std::move(task));
  // For example, one idle thread and one queued task suffice without a new thread; at the cap, the
  // task waits for a busy thread.
  if (blocking_idle_ >= blocking_.tasks.size() || blocking_threads_ >= max_blocking_) {
    lock.unlock();
    blocking_.wake.notify_one();
    return;
  }
  std::string name = "blocking-" + std::to_string(blocking_names_++);
  // Counted before the thread starts, so concurrent calls see the cap.
  ++blocking_threads_;
  lock.unlock();
  try {
    // Blocking threads detach and count themselves out; the destructor waits for the count to reach zero.
    platform::spawn_named_thread(std::move(name), [this] { blocking_loop(); }).detach();
  } catch (...) {
    Task orphan;
    {
      std::lock_guard relock(blocking_.mutex);
      --blocking_threads_;
      if (blocking_threads_ == 0 && !blocking_.tasks.empty()) {
        // The newest queued task runs on the caller's thread, but only when no blocking thread is
        // left to take it.
        orphan = std::move(blocking_.tasks.back());
        blocking_.tasks.pop_back();
      }
    }
    // No thread can run the task now; run it here rather than lose it.
    if (orphan) run_guarded(orphan);
  }
}

void Runtime::blocking_loop() {
  std::unique_lock lock(blocking_.mutex);
  for (;;) {
    // Counted as idle while waiting, so spawn_blocking can tell that a queued task will be taken.
    ++blocking_idle_;
    bool woke = blocking_.wake.wait_for(lock, std::chrono::milliseconds(blocking_idle_ms_),
                                        [this] { return blocking_.stopping || !blocking_.tasks.empty(); });
    --blocking_idle_;
    // The thread ends on an idle timeout, or on stopping once the queue is empty.
    if (!woke || blocking_.tasks.empty()) break;
    Task task = std::move(blocking_.tasks.front());
    blocking_.tasks.pop_front();
    lock.unlock();
    run_guarded(task);
    lock.lock();
  }
  --blocking_threads_;
  if (blocking_threads_ == 0) blocking_done_.notify_all();
}

}  // namespace glimbra
