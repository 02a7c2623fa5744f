// The command runtime: a fixed pool of named worker threads for command tasks and a separate, growable pool
// for blocking file work and long waits, so a slow disk never stalls other commands or the window.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace glimbra {

using Task = std::function<void()>;

class Runtime {
 public:
  // `workers` threads named "runtime-N"; the blocking pool grows up to `max_blocking` threads named
  // "blocking-N", and a blocking thread idle for `blocking_idle_ms` ends.
  explicit Runtime(std::size_t workers = default_worker_count(), std::size_t max_blocking = 64,
                   int blocking_idle_ms = 10'000);
  // Lets queued tasks finish, then joins every thread.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a worker thread. A task that throws is dropped; the thread goes on.
  void spawn(Task task);
  // Runs `task` on the blocking pool, starting a new thread when none is idle and the cap allows.
  void spawn_blocking(Task task);
  // Runs `work` on the blocking pool, then `then(result)` as a task on a worker.
  template <class Work, class Then>
  void blocking_then(Work work, Then then) {
    spawn_blocking([this, work = std::move(work), then = std::move(then)]() mutable {
      spawn([result = work(), then = std::move(then)]() mutable { then(std::move(result)); });
    });
  }

  // Processors minus one, held between 2 and 8.
  static std::size_t default_worker_count();

 private:
  struct Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
  };
  void worker_loop();
  void blocking_loop();

  Queue work_;
  std::vector<std::thread> workers_;

  Queue blocking_;
  std::size_t max_blocking_;
  int blocking_idle_ms_;
  std::size_t blocking_threads_ = 0;  // guarded by blocking_.mutex
  std::size_t blocking_idle_ = 0;     // guarded by blocking_.mutex
  std::size_t blocking_names_ = 0;    // guarded by blocking_.mutex
  std::condition_variable blocking_done_;
};

}  // namespace glimbra
