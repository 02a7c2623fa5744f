#include "rules/rules_worker.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "platform/threads.h"

namespace glimbra::rules {

struct RulesWorker::Shared {
  std::function<void()> run;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  bool pending = false;
  std::optional<std::chrono::steady_clock::time_point> due;  // a run asked for later
  bool running = false;
  bool stop = false;
  std::uint64_t started = 0;
};

namespace {

void worker_loop(const std::shared_ptr<RulesWorker::Shared>& shared);

}  // namespace

RulesWorker::RulesWorker(std::function<void()> run) : shared_(std::make_shared<Shared>()) {
  shared_->run = std::move(run);
  platform::spawn_named_thread("rules", [shared = shared_] { worker_loop(shared); }).detach();
}

RulesWorker::~RulesWorker() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->wake.notify_all();
  wait_idle(std::chrono::minutes(10));
}

void RulesWorker::request() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->pending = true;
  }
  shared_->wake.notify_one();
}

void RulesWorker::request_after(std::chrono::milliseconds wait) {
  const auto at = std::chrono::steady_clock::now() + wait;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->due = std::min(shared_->due.value_or(at), at);
  }
  shared_->wake.notify_one();
}

std::uint64_t RulesWorker::runs_started() {
  std::lock_guard lock(shared_->mutex);
  return shared_->started;
}

bool RulesWorker::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, timeout,
                                [&] { return !shared_->running && (!shared_->pending || shared_->stop); });
}

namespace {

void worker_loop(const std::shared_ptr<RulesWorker::Shared>& shared) {
  std::unique_lock lock(shared->mutex);
  while (true) {
    while (!shared->pending && !shared->stop) {
      if (!shared->due) {
        shared->wake.wait(lock);
      } else if (std::chrono::steady_clock::now() >= *shared->due) {
        shared->pending = true;
      } else {
        shared->wake.wait_until(lock, *shared->due);
      }
    }
    if (shared->stop) break;
    // Every request made before this point is served by this run, and so is a run asked for later: this one looks
    // again at what it was to wait for, and asks anew. Later requests set the flag again.
    shared->pending = false;
    shared->due.reset();
    shared->running = true;
    ++shared->started;
    lock.unlock();
    try {
      shared->run();
    } catch (...) {
      // A failed run must not end the worker; the next request runs again.
    }
    lock.lock();
    shared->running = false;
    shared->idle.notify_all();
  }
  shared->idle.notify_all();
}

}  // namespace

}  // namespace glimbra::rules
