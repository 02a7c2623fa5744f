/*
 * Tests the Runtime's two thread pools. Spawned tasks run on worker threads and blocking tasks on
 * a separate pool, and the tests tell them apart by the thread-name prefix. They also check that
 * blocked pool threads hold up neither the workers nor each other, that blocking_then carries a
 * value from the blocking pool to a worker, that a throwing task does not stop later ones, and
 * that destruction runs every queued task. Each test waits on promises through ready_in_time or
 * wait_until rather than sleeping for a fixed time.
 */
#include "ipc/runtime.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>
#include <set>
#include <string>

#include "support/wait.h"

namespace glimbra {
namespace {

using testing::ready_in_time;

// Reads the calling thread's name into a zeroed buffer, so a failed call yields an empty string
// rather than stray bytes.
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
  auto on_worker = worker.get_future(), on_blocking = blocking.get_future();
  ASSERT_TRUE(ready_in_time(on_worker) && ready_in_time(on_blocking));
  // rfind(prefix, 0) can only match at position 0, so it returns 0 exactly when the name starts
  // with the prefix: "runtime-1" gives 0, and "blocking-1" gives npos.
  EXPECT_EQ(on_worker.get().rfind("runtime-", 0), 0u);
  EXPECT_EQ(on_blocking.get().rfind("blocking-", 0), 0u);
}

TEST(Runtime, BlockedPoolThreadsNeitherStallWorkersNorEachOther) {
  std::promise<void> release, worker_ran;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> waiting = 0;
  Runtime runtime(1);
  // Set before the runtime waits for its threads, whatever the outcome.
  struct Release {
    std::promise<void>& release;
    // on_exit is declared after runtime, so it is destroyed first and the five parked tasks can
    // return before the runtime joins them.
    ~Release() { release.set_value(); }
  } on_exit{release};
  // Every blocking task waits for the release; each needs its own thread, and the single worker stays free.
  for (int i = 0; i < 5; ++i)
    runtime.spawn_blocking([&waiting, released] {
      ++waiting;
      released.wait();
    });
  runtime.spawn([&] { worker_ran.set_value(); });
  EXPECT_TRUE(ready_in_time(worker_ran.get_future()));
  // The count can reach 5 only if all five tasks are parked at once on separate threads, because
  // none of them can return before the release.
  EXPECT_TRUE(testing::wait_until([&] { return waiting.load() == 5; }));
}

TEST(Runtime, BlockingThenHandsTheResultBackToAWorker) {
  std::promise<std::pair<int, std::string>> done;
  Runtime runtime(2);
  // 41 comes from the blocking pool and the continuation adds 1, so 42 together with a "runtime-"
  // thread name shows that the value crossed back to a worker.
  runtime.blocking_then([] { return 41; }, [&](int value) { done.set_value({value + 1, thread_name()}); });
  auto result = done.get_future();
  ASSERT_TRUE(ready_in_time(result));
  auto [value, name] = result.get();
  EXPECT_EQ(value, 42);
  EXPECT_EQ(name.rfind("runtime-", 0), 0u);
}

TEST(Runtime, AThrowingTaskLeavesItsWorkerRunning) {
  std::promise<void> after;
  Runtime runtime(1);
  runtime.spawn([] { throw std::runtime_error("boom"); });
  runtime.spawn_blocking([] { throw 7; });
  // With a single worker, this task runs only if that worker survived the exception thrown by the
  // first task.
  runtime.spawn([&] { after.set_value(); });
  EXPECT_TRUE(ready_in_time(after.get_future()));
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
  // 20 spawned plus 20 blocking tasks make 40, counted after the scope closes, so the destructor
  // must have run everything still queued.
  EXPECT_EQ(ran.load(), 40);
}

}  // namespace
}  // namespace glimbra
