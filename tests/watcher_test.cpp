#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "library/library.h"
#include "library/watcher.h"
#include "platform/fs_watcher.h"
#include "support/capture_fixtures.h"
#include "support/wait.h"

namespace glimbra::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::kPatience;

// Drives the debounce loop on a fake clock: messages arrive at scripted times, waits advance the clock.
class ScriptedIo final : public DebounceIo {
 public:
  explicit ScriptedIo(std::vector<Clock::duration> arrivals) : arrivals_(std::move(arrivals)) {}
  Clock::time_point now() override { return start_ + now_; }
  ChannelWait wait(std::optional<Clock::duration> timeout) override {
    if (next_ < arrivals_.size() && (!timeout || arrivals_[next_] <= now_ + *timeout)) {
      now_ = std::max(now_, arrivals_[next_++]);
      return ChannelWait::message;
    }
    if (!timeout) return ChannelWait::closed;
    now_ += *timeout;
    return ChannelWait::timed_out;
  }
  bool library_closing() override { return false; }
  void request_rescan() override { requests.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(now_)); }

  std::vector<std::chrono::milliseconds> requests;

 private:
  Clock::time_point start_ = Clock::time_point() + 1h;
  Clock::duration now_{0};
  std::vector<Clock::duration> arrivals_;
  size_t next_ = 0;
};

TEST(WatchDebounce, OneEventGivesOneRequestHalfASecondLater) {
  ScriptedIo io({1000ms});
  watch_debounce_loop(io);
  EXPECT_EQ(io.requests, (std::vector<std::chrono::milliseconds>{1500ms}));
}

TEST(WatchDebounce, ASteadyStreamGivesOneRequestEveryTwoSecondsAndALastOneAfterTheQuiet) {
  std::vector<Clock::duration> arrivals;
  for (int i = 0; i < 100; ++i) arrivals.push_back(std::chrono::milliseconds(100 * i));
  ScriptedIo io(arrivals);
  watch_debounce_loop(io);
  // Each burst ends 2 s after its first event; the event that ends one burst belongs to it, so the next burst
  // starts with the following event.
  EXPECT_EQ(io.requests, (std::vector<std::chrono::milliseconds>{2000ms, 4100ms, 6200ms, 8300ms, 9900ms + 500ms}));
}

TEST(WatchDebounce, EventsSpacedBeyondTheQuietPeriodAreSeparateBursts) {
  ScriptedIo io({0ms, 400ms, 1500ms});
  watch_debounce_loop(io);
  EXPECT_EQ(io.requests, (std::vector<std::chrono::milliseconds>{900ms, 2000ms}));
}

TEST(WatchFilter, KeepsOnlyEventsAtOrBelowTheRoot) {
  auto channel = std::make_shared<WatchChannel>();
  const WatchFilter filter{channel, path_match_key("/home/ann/Shots/"), "/home/ann/Shots/"};
  const auto messages_after = [&](const platform::WatchDelivery& delivery) {
    watch_event_filter(filter, delivery);
    int n = 0;
    while (channel->wait(0ms) == ChannelWait::message) ++n;
    return n;
  };
  EXPECT_EQ(messages_after({false, {"/home/ann/Shots/new.png"}}), 1);
  EXPECT_EQ(messages_after({false, {"/home/ann/Shots"}}), 1);
  EXPECT_EQ(messages_after({false, {"/home/ann/Shots2/a.png"}}), 0);
  EXPECT_EQ(messages_after({false, {"/home/ann/other.txt"}}), 0);
  EXPECT_EQ(messages_after({false, {"/home/ann/shots/a.png"}}), 0);
  EXPECT_EQ(messages_after({false, {"/x", "/home/ann/Shots/a/b.png", "/home/ann/Shots/c"}}), 1);
  EXPECT_EQ(messages_after({true, {}}), 1);
  channel->close();
  watch_event_filter(filter, {true, {}});
  EXPECT_EQ(channel->wait(0ms), ChannelWait::closed);
}

// Collects the paths a real inotify watcher reports.
struct Collected {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> paths;
  int errors = 0;
  bool wait_for(const std::string& path) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, [&] { return std::find(paths.begin(), paths.end(), path) != paths.end(); });
  }
};

TEST(FsWatcher, WatchesNewFoldersOfATreeAndTheParent) {
  testing::TempFolder parent;
  const std::string root = parent / "root";
  fs::create_directories(root + "/existing");
  Collected collected;
  auto watcher = platform::FsWatcher::create([&](const platform::WatchDelivery& d) {
    std::lock_guard lock(collected.mutex);
    collected.errors += d.error;
    collected.paths.insert(collected.paths.end(), d.paths.begin(), d.paths.end());
    collected.changed.notify_all();
  });
  ASSERT_TRUE(watcher);
  ASSERT_EQ(watcher->watch(root, true), 0);
  ASSERT_EQ(watcher->watch(parent.path(), false), 0);
  EXPECT_NE(watcher->watch(parent / "absent", true), 0);

  testing::write_file(root + "/existing/a.png", "x");
  EXPECT_TRUE(collected.wait_for(root + "/existing/a.png"));
  // A tree that appears in one go (moved in): its folders are watched by the time its arrival is reported, so a
  // file saved inside them right after is seen.
  fs::create_directories(parent / "staging/inner");
  fs::rename(parent / "staging", root + "/new");
  EXPECT_TRUE(collected.wait_for(root + "/new"));
  testing::write_file(root + "/new/inner/b.png", "x");
  EXPECT_TRUE(collected.wait_for(root + "/new/inner/b.png"));
  testing::write_file(parent / "sibling.txt", "x");
  EXPECT_TRUE(collected.wait_for(parent / "sibling.txt"));
  fs::rename(root, parent / "moved");
  EXPECT_TRUE(collected.wait_for(root));
  watcher.reset();
}

// When the watch limit is reached, part of the tree is unwatched: the handler hears errors (rescans) instead of
// missing changes there silently.
TEST(FsWatcher, ExhaustedWatchLimitKeepsReportingErrors) {
  testing::TempFolder root;
  for (const char* sub : {"a", "b", "c"}) fs::create_directories(root / sub);
  Collected collected;
  auto watcher = platform::FsWatcher::create(
      [&](const platform::WatchDelivery& d) {
        std::lock_guard lock(collected.mutex);
        collected.errors += d.error;
        collected.changed.notify_all();
      },
      platform::FsWatcher::Limits{2, 20ms});
  ASSERT_TRUE(watcher);
  ASSERT_EQ(watcher->watch(root.path(), true), 0);
  std::unique_lock lock(collected.mutex);
  EXPECT_TRUE(collected.changed.wait_for(lock, kPatience, [&] { return collected.errors >= 3; }));
  lock.unlock();
  watcher.reset();
}

TEST(LibraryWatcher, AFileSavedIntoTheFolderCausesARescan) {
  testing::TempFolder root;
  auto library = std::make_shared<Library>(root.path(), false, LibrarySink{});
  std::thread scanner([library] { run_library_scanner(library); });
  ASSERT_TRUE(wait_for_scans(*library, 1, kPatience));
  auto watcher = start_library_watcher(library);
  ASSERT_TRUE(watcher);
  // Saved straight into a folder that has just appeared: seen by the folder's watch or by the pass its arrival
  // caused, whichever comes first.
  fs::create_directories(root / "Project/sub");
  testing::write_file(root / "Project/sub/shot.png", testing::png_file(2, 2));
  EXPECT_TRUE(testing::wait_until([&] { return current_index_snapshot(*library)->captures.size() == 1; }));
  watcher.reset();
  stop_library(*library);
  scanner.join();
}

}  // namespace
}  // namespace glimbra::library
