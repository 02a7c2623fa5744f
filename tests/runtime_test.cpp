#include "ipc/runtime.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <set>
#include <string>

namespace glimbra {
namespace {

std::string thread_name() {
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(Runtime, RunsTasksOnNamedWorkersAndBlockingWorkOnItsOwnPool) {
  std::promise<std::string> worker, blocking;
  Runtime runtime(2);
  runtime.spawn([&] { worker.set_value(thread_name()); });
  runtime.spawn_blocking([&] { blocking.set_value(thread_name()); });
  EXPECT_EQ(worker.get_future().get().rfind("runtime-", 0), 0u);
  EXPECT_EQ(blocking.get_future().get().rfind("blocking-", 0), 0u);
}

TEST(Runtime, BlockedPoolThreadsNeitherStallWorkersNorEachOther) {
  std::promise<void> release, worker_ran;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> waiting = 0;
  Runtime runtime(1);
  // Every blocking task waits for the release; each needs its own thread, and the single worker stays free.
  for (int i = 0; i < 5; ++i)
    runtime.spawn_blocking([&waiting, released] {
      ++waiting;
      released.wait();
    });
  runtime.spawn([&] { worker_ran.set_value(); });
  worker_ran.get_future().wait();
  while (waiting.load() < 5) std::this_thread::yield();
  release.set_value();
}

TEST(Runtime, BlockingThenHandsTheResultBackToAWorker) {
  std::promise<std::pair<int, std::string>> done;
  Runtime runtime(2);
  runtime.blocking_then([] { return 41; }, [&](int value) { done.set_value({value + 1, thread_name()}); });
  auto [value, name] = done.get_future().get();
  EXPECT_EQ(value, 42);
  EXPECT_EQ(name.rfind("runtime-", 0), 0u);
}

TEST(Runtime, AThrowingTaskLeavesItsWorkerRunning) {
  std::promise<void> after;
  Runtime runtime(1);
  runtime.spawn([] { throw std::runtime_error("boom"); });
  runtime.spawn_blocking([] { throw 7; });
  runtime.spawn([&] { after.set_value(); });
  after.get_future().wait();
}

TEST(Runtime, DestructionFinishesQueuedTasks) {
  std::atomic<int> ran = 0;
  {
    Runtime runtime(2, 4, 50);
    for (int i = 0; i < 20; ++i) {
      runtime.spawn([&] { ++ran; });
      runtime.spawn_blocking([&] { ++ran; });
    }
  }
  EXPECT_EQ(ran.load(), 40);
}

}  // namespace
}  // namespace glimbra
