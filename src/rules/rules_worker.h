// The one "rules" thread that runs rules after scans and when a run asked to come back later: requests that arrive
// while a run is under way or waiting merge into a single further run, so a burst of scans never piles up threads
// waiting on the lock.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace glimbra::rules {

class RulesWorker {
 public:
  // Starts the thread "rules", which calls `run` once per merged request. Throws std::system_error when the
  // thread cannot be created.
  explicit RulesWorker(std::function<void()> run);
  // Lets a run under way finish, then ends the thread.
  ~RulesWorker();
  RulesWorker(const RulesWorker&) = delete;
  RulesWorker& operator=(const RulesWorker&) = delete;

  // Asks for a run that starts after this call; returns at once.
  void request();
  // Asks for a run that starts once `wait` has passed, unless another run starts first (a run that still finds
  // something to wait for asks again). Of several such asks the soonest holds.
  void request_after(std::chrono::milliseconds wait);

  // Runs started so far (for waiting on them).
  std::uint64_t runs_started();
  // Waits until no run is pending or under way, at most `timeout`; true when idle.
  bool wait_idle(std::chrono::milliseconds timeout);

  // The state the thread and the handle share; the thread keeps it alive past the handle.
  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace glimbra::rules
