/*
 * Tests the store recovery helpers against fake stores whose files become readable at a set time
 * of a fake clock. Harness turns each FakeStore into a GuardedStore whose problem check only reads
 * the fake and whose retry clears it once the clock reaches readable_from. run_until drives the
 * poller with a sleep that records the interval and advances that clock, so a whole run finishes
 * at once. The clock and the fakes persist across run_until calls, so a second run resumes where
 * the first stopped.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "stores/store_recovery.h"

using namespace glimbra;
using namespace std::chrono_literals;

namespace {

// A store whose file becomes readable again at a set time of a fake clock; only a retry notices.
struct FakeStore {
  FakeStore(std::string_view noun, std::optional<StoreProblem> problem = std::nullopt,
            std::chrono::milliseconds readable_from = 0ms)
      : noun(noun), problem(problem), readable_from(readable_from) {}

  std::string_view noun;
  std::optional<StoreProblem> problem;
  std::chrono::milliseconds readable_from{0};
  // Counts only retries made while a problem is present, because a retry on a readable store
  // returns before counting.
  int retries = 0;
  bool retry_throws = false;
};

struct Harness {
  std::chrono::milliseconds now{0};
  std::vector<FakeStore> fakes;
  std::vector<std::string> events;
  int rules_runs = 0;
  std::vector<std::chrono::milliseconds> sleeps;

  std::vector<GuardedStore> stores() {
    std::vector<GuardedStore> out;
    // The lambdas hold references into fakes and to the harness, so fakes must not be resized or
    // reassigned while stores built from it are in use.
    for (FakeStore& fake : fakes) {
      out.push_back(GuardedStore{
          fake.noun,
          [&fake] { return fake.problem; },
          [this, &fake] {
            if (!fake.problem) return;
            ++fake.retries;
            if (fake.retry_throws) throw std::runtime_error("retry failed");
            if (now >= fake.readable_from) fake.problem.reset();
          },
      });
    }
    return out;
  }

  // Runs the poller on the fake clock until `until`.
  void run_until(std::chrono::milliseconds until) {
    std::stop_source stop;
    const auto guarded = stores();
    run_stores_recovered_poller(
        guarded, [this] { events.push_back("recovered"); }, [this] { ++rules_runs; },
        [&](std::chrono::milliseconds interval) {
          sleeps.push_back(interval);
          now += interval;
          // Stops after the sleep that carries the clock past `until`: with 30 s and 3 s sleeps
          // the clock goes 3, 6, and so on up to 33, which is the 11 sleeps expected below.
          if (now > until) stop.request_stop();
        },
        stop.get_token());
  }
};

}  // namespace

TEST(StoreProblems, TextsInStoreOrder) {
  Harness h;
  h.fakes = {
      {kMetadataNoun, StoreProblem::AccessDenied}, {kCollectionsNoun, std::nullopt}, {kRulesNoun, StoreProblem::InUse}};
  const auto guarded = h.stores();
  EXPECT_EQ(store_problems(guarded),
            (std::vector<std::string>{read_problem_text(kMetadataNoun, StoreProblem::AccessDenied),
                                      read_problem_text(kRulesNoun, StoreProblem::InUse)}));
  EXPECT_EQ(h.fakes[0].retries, 0);  // listing touches no file
}

TEST(StoresStatus, RetriesThenListsWithoutEmitting) {
  Harness h;
  h.now = 5s;
  h.fakes = {{kMetadataNoun, std::nullopt},
             {kCollectionsNoun, StoreProblem::InUse, 1s},
             {kRulesNoun, StoreProblem::InUse, 10s}};
  const auto guarded = h.stores();
  EXPECT_EQ(stores_status_texts(guarded), Json::array({read_problem_text(kRulesNoun, StoreProblem::InUse)}));
  // At 5 s the collections' retry succeeds, since they are readable from 1 s, while the rules stay
  // locked until 10 s.
  EXPECT_FALSE(h.fakes[1].problem.has_value());
  EXPECT_TRUE(h.events.empty());

  h.now = 11s;
  EXPECT_EQ(stores_status_texts(guarded), Json::array());
  EXPECT_EQ(h.rules_runs, 0);
}

TEST(StoresRecoveredPoller, QuietWhileEveryStoreReads) {
  Harness h;
  h.fakes = {{kMetadataNoun}, {kCollectionsNoun}, {kRulesNoun}};
  h.run_until(30s);
  EXPECT_TRUE(h.events.empty());
  EXPECT_EQ(h.rules_runs, 0);
  EXPECT_EQ(h.sleeps.size(), 11u);
  for (auto interval : h.sleeps) EXPECT_EQ(interval, 3000ms);
}

TEST(StoresRecoveredPoller, EmitsOnceWhenItsRetryClearsTheLastProblem) {
  Harness h;
  h.fakes = {{kMetadataNoun}, {kCollectionsNoun}, {kRulesNoun, StoreProblem::InUse, 7s}};
  h.run_until(30s);
  EXPECT_EQ(h.events, std::vector<std::string>{"recovered"});
  EXPECT_EQ(h.rules_runs, 1);
  EXPECT_EQ(h.fakes[2].retries, 3);  // at 3 s and 6 s still locked, read again at 9 s
}

TEST(StoresRecoveredPoller, WaitsForAllStores) {
  Harness h;
  h.fakes = {
      {kMetadataNoun, StoreProblem::OpenFailed, 10s}, {kCollectionsNoun, StoreProblem::AccessDenied, 4s}, {kRulesNoun}};
  h.run_until(8s);
  EXPECT_FALSE(h.fakes[1].problem.has_value());  // the collections read again and are in use
  EXPECT_TRUE(h.events.empty());
  h.run_until(30s);
  EXPECT_EQ(h.events.size(), 1u);
  EXPECT_EQ(h.rules_runs, 1);
}

TEST(StoresRecoveredPoller, SilentWhenAnotherRetryBroughtTheStoreBack) {
  Harness h;
  h.fakes = {{kMetadataNoun}, {kCollectionsNoun, StoreProblem::InUse, 0s}, {kRulesNoun}};
  const auto guarded = h.stores();
  // The stores built by run_until share these fakes, so the poller starts with no problem left and
  // has nothing of its own to recover.
  guarded[1].retry();  // a change to the collections retried first and succeeded
  h.run_until(30s);
  EXPECT_TRUE(h.events.empty());
  EXPECT_EQ(h.rules_runs, 0);
}

TEST(StoresRecoveredPoller, AThrowingRetryDoesNotEndIt) {
  Harness h;
  h.fakes = {{kMetadataNoun, StoreProblem::InUse, 0s}, {kCollectionsNoun}, {kRulesNoun}};
  h.fakes[0].retry_throws = true;
  h.run_until(9s);
  // Each throwing retry still counts, because the count rises before the throw, and the problem
  // stays because the clearing step is never reached.
  EXPECT_EQ(h.fakes[0].retries, 3);
  h.fakes[0].retry_throws = false;
  // The previous run stopped with the clock at 12 s, past readable_from, so the next retry that
  // does not throw clears the problem and the poller emits.
  h.run_until(30s);
  EXPECT_EQ(h.events.size(), 1u);
}

// The program's poller on its thread: once its owner lets it go, mid-sleep, its thread has ended and holds nothing
// the owner gave it, so no call can come after the owner is gone.
TEST(StoresRecoveredPoller, LetsGoOfWhatItCallsWhenDestroyed) {
  const auto owner = std::make_shared<int>(0);
  {
    const GuardedStore unreadable{kMetadataNoun, [owner] { return std::optional(StoreProblem::InUse); }, [owner] {}};
    const StoresRecoveredPoller poller(
        {unreadable}, [owner] {}, [owner] {});
  }
  // Every callback held a copy of owner, so a count back to the test's own reference means neither
  // the store nor the poller kept any copy past its destruction.
  EXPECT_EQ(owner.use_count(), 1);
}
