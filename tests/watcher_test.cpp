#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "library/library.h"
#include "library/library_handle.h"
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
  arrivals.reserve(100);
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

  platform::FsWatcher::Handler handler() {
    return [this](const platform::WatchDelivery& d) {
      std::lock_guard lock(mutex);
      errors += d.error;
      paths.insert(paths.end(), d.paths.begin(), d.paths.end());
      changed.notify_all();
    };
  }
  // Waits, re-checking after every delivery, until `done` holds.
  template <class Done>
  bool wait_until(Done done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, done);
  }
  bool seen_locked(const std::string& path) { return std::find(paths.begin(), paths.end(), path) != paths.end(); }
  bool wait_for(const std::string& path) {
    return wait_until([&] { return seen_locked(path); });
  }
  bool seen(const std::string& path) {
    std::lock_guard lock(mutex);
    return seen_locked(path);
  }
};

TEST(FsWatcher, WatchesNewFoldersOfATreeAndTheParent) {
  testing::TempFolder parent;
  const std::string root = parent / "root";
  fs::create_directories(root + "/existing");
  Collected collected;
  auto watcher = platform::FsWatcher::create(collected.handler());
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

// How backup, restore and sync tools put another folder where a watched one was.
enum class Replace { delete_and_create, move_away_and_rename_in, exchange };

struct ReplaceCase {
  const char* name;
  Replace how;
};

constexpr ReplaceCase kReplaceCases[] = {
    {"deleted and created again", Replace::delete_and_create},
    {"moved away, another folder renamed into place", Replace::move_away_and_rename_in},
    {"exchanged with another folder in one rename", Replace::exchange},
};

// A folder replaced at its path is watched again: a file saved into the new folder is reported, and the old
// folder, wherever it went, is no longer reported under the path. Three times in a row.
TEST(FsWatcher, KeepsWatchingAFolderReplacedAtItsPath) {
  for (const ReplaceCase& c : kReplaceCases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder parent;
    const std::string root = parent / "root";
    fs::create_directories(root + "/inner");
    Collected collected;
    auto watcher = platform::FsWatcher::create(collected.handler());
    ASSERT_TRUE(watcher);
    ASSERT_EQ(watcher->watch(root, true), 0);
    ASSERT_EQ(watcher->watch(parent.path(), false), 0);
    for (int round = 0; round < 3; ++round) {
      const std::string spare = parent / ("spare-" + std::to_string(round));
      const std::string old_place = parent / ("old-" + std::to_string(round));
      // Held open, the deleted folder keeps its inode number, so the new folder is told apart by its own.
      const int old_root = ::open(root.c_str(), O_PATH | O_CLOEXEC);
      ASSERT_GE(old_root, 0);
      switch (c.how) {
        case Replace::delete_and_create:
          fs::remove_all(root);
          fs::create_directories(root + "/inner");
          break;
        case Replace::move_away_and_rename_in:
          fs::rename(root, old_place);
          fs::create_directories(spare + "/inner");
          fs::rename(spare, root);
          break;
        case Replace::exchange:
          fs::create_directories(spare + "/inner");
          ASSERT_EQ(::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE), 0);
          fs::rename(spare, old_place);
          break;
      }
      ASSERT_TRUE(collected.wait_until([&] { return watcher->watches(root) && watcher->watches(root + "/inner"); }));
      const std::string name = "new-" + std::to_string(round) + ".png";
      if (fs::exists(old_place)) testing::write_file(old_place + "/inner/stale.png", "x");
      const std::string fresh = fs::path(root) / "inner" / name;
      testing::write_file(fresh, "x");
      EXPECT_TRUE(collected.wait_for(fresh));
      // Events are reported in order: a stale watch would have reported its file first.
      EXPECT_FALSE(collected.seen(root + "/inner/stale.png"));
      ::close(old_root);
    }
  }
}

// A folder above the watched one replaced, with the watched path inside it: no watch sees an event about it,
// so the check (which every scan makes) finds the new folder.
TEST(FsWatcher, ACheckWatchesTheFolderNowAtTheWatchedPath) {
  testing::TempFolder base;
  const std::string root = base / "above/root";
  fs::create_directories(root);
  Collected collected;
  auto watcher = platform::FsWatcher::create(collected.handler());
  ASSERT_TRUE(watcher);
  ASSERT_EQ(watcher->watch(root, true), 0);
  fs::rename(base / "above", base / "above-old");
  fs::create_directories(root);
  EXPECT_FALSE(watcher->watches(root));
  watcher->check_paths();
  EXPECT_TRUE(watcher->watches(root));
  testing::write_file(base / "above-old/root/stale.png", "x");
  testing::write_file(root + "/new.png", "x");
  EXPECT_TRUE(collected.wait_for(root + "/new.png"));
  EXPECT_FALSE(collected.seen(root + "/stale.png"));
}

// A library started with its watcher; the sink records what a test waits for.
struct WatchedLibrary {
  std::mutex mutex;
  std::condition_variable changed;
  std::atomic<int> unavailable{0};
  std::shared_ptr<LibraryHandle> handle;

  WatchedLibrary(const std::string& root, bool flat) {
    handle = LibraryHandle::start(root, flat, [this](const LibraryEvent& e) {
      std::lock_guard lock(mutex);
      if (e.kind == LibraryEvent::Kind::unavailable) ++unavailable;
      changed.notify_all();
    });
  }
  ~WatchedLibrary() {
    handle->stop();
    EXPECT_TRUE(wait_library_stopped(handle->library(), kPatience));
  }
  Library& library() { return handle->library(); }
  // Whether the last successful pass listed a capture named `name` and the folder is available now.
  bool lists(const std::string& name) {
    const SnapshotPtr snapshot = current_index_snapshot(library());
    if (!snapshot || library_root_status(library()) != platform::FolderStatus::available) return false;
    return std::any_of(snapshot->captures.begin(), snapshot->captures.end(),
                       [&](const index::Capture& c) { return fs::path(c.path).filename() == name; });
  }
  // Waits, re-checking after every event, until `done` holds (of what a pass has published by its events).
  // Only the watcher starts passes here, except where a test requests one.
  template <class Done>
  bool wait_until(Done done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, [&] { return done(); });
  }
  // Saves a capture at `path` and waits until a pass lists it.
  bool lists_once_saved(const std::string& path) {
    testing::write_file(path, testing::png_file(2, 2));
    const std::string name = fs::path(path).filename();
    return wait_until([&] { return lists(name); });
  }
  bool available_without(const std::string& name) {
    return library_root_status(library()) == platform::FolderStatus::available && current_index_snapshot(library()) &&
           !lists(name);
  }
};

struct LibraryReplaceCase {
  const char* name;
  bool flat;
  const char* folder;  // below the root; empty: the root itself
  Replace how;
};

constexpr LibraryReplaceCase kLibraryReplaceCases[] = {
    {"Glimbra folder deleted and created again", false, "", Replace::delete_and_create},
    {"Glimbra folder moved away, another renamed in", false, "", Replace::move_away_and_rename_in},
    {"project folder deleted and created again", false, "Project", Replace::delete_and_create},
    {"project folder moved away, another renamed in", false, "Project", Replace::move_away_and_rename_in},
    {"Screenshots folder deleted and created again", true, "", Replace::delete_and_create},
    {"Screenshots folder moved away, another renamed in", true, "", Replace::move_away_and_rename_in},
};

// After its folder (or a project folder) was replaced in place, a capture saved into the new folder is listed
// by the watcher's own rescan, three times in a row.
TEST(LibraryWatcher, ACaptureSavedIntoAFolderReplacedInPlaceIsListed) {
  for (const LibraryReplaceCase& c : kLibraryReplaceCases) {
    SCOPED_TRACE(c.name);
    testing::TempFolder parent;
    const std::string root = parent / "Glimbra";
    const std::string folder = *c.folder ? root + "/" + c.folder : root;
    fs::create_directories(folder);
    testing::write_file(folder + "/first.png", testing::png_file(2, 2));
    WatchedLibrary watched(root, c.flat);
    ASSERT_TRUE(watched.handle->has_watcher());
    ASSERT_TRUE(watched.wait_until([&] { return watched.lists("first.png"); }));
    std::string previous = "first.png";
    for (int round = 0; round < 3; ++round) {
      const std::string suffix = std::to_string(round) + ".png";
      std::string restored;
      if (c.how == Replace::delete_and_create) {
        fs::remove_all(folder);
        fs::create_directories(folder);
      } else {
        const std::string spare = parent / ("spare-" + std::to_string(round));
        fs::create_directories(spare);
        restored = "restored-" + suffix;
        testing::write_file(fs::path(spare) / restored, testing::png_file(2, 2));
        fs::rename(folder, parent / ("old-" + std::to_string(round)));
        fs::rename(spare, folder);
      }
      // The rescan that the replacement itself causes shows the new folder...
      ASSERT_TRUE(watched.wait_until(
          [&] { return restored.empty() ? watched.available_without(previous) : watched.lists(restored); }));
      // ...and a capture saved after it is listed only if the new folder is watched.
      previous = "new-" + suffix;
      EXPECT_TRUE(watched.lists_once_saved(fs::path(folder) / previous));
    }
  }
}

// Gone for a while: the library reports the folder unavailable, and once it is back it is scanned and watched
// again without any request.
TEST(LibraryWatcher, AGlimbraFolderMissingForAWhileIsReportedAndWatchedOnceBack) {
  testing::TempFolder parent;
  const std::string root = parent / "Glimbra";
  fs::create_directories(root);
  testing::write_file(root + "/first.png", testing::png_file(2, 2));
  WatchedLibrary watched(root, false);
  ASSERT_TRUE(watched.wait_until([&] { return watched.lists("first.png"); }));
  std::string previous = "first.png";
  for (int round = 0; round < 3; ++round) {
    const int unavailable = watched.unavailable;
    fs::remove_all(root);
    ASSERT_TRUE(watched.wait_until([&] { return watched.unavailable > unavailable; }));
    EXPECT_EQ(library_root_status(watched.library()), platform::FolderStatus::missing);
    fs::create_directories(root);
    ASSERT_TRUE(watched.wait_until([&] { return watched.available_without(previous); }));
    previous = "new-" + std::to_string(round) + ".png";
    EXPECT_TRUE(watched.lists_once_saved(fs::path(root) / previous));
  }
}

// No event tells the library that a folder above its parent was replaced; the next pass (as the window's focus
// asks for) watches the new folder, so later captures are listed by the watcher.
TEST(LibraryWatcher, APassWatchesTheFolderNowAtTheRoot) {
  testing::TempFolder base;
  const std::string root = base / "above/parent/Glimbra";
  fs::create_directories(root);
  WatchedLibrary watched(root, false);
  ASSERT_TRUE(wait_for_scans(watched.library(), 1, kPatience));
  fs::rename(base / "above", base / "above-old");
  fs::create_directories(root);
  testing::write_file(root + "/restored.png", testing::png_file(2, 2));
  const uint64_t done = library_scans_completed(watched.library());
  request_rescan(watched.library(), false);
  ASSERT_TRUE(wait_for_scans(watched.library(), done + 1, kPatience));
  ASSERT_TRUE(watched.lists("restored.png"));
  EXPECT_TRUE(watched.lists_once_saved(root + "/new.png"));
}

TEST(LibraryWatcher, ACaptureSavedIntoANewProjectSubFolderIsListed) {
  testing::TempFolder root;
  WatchedLibrary watched(root.path(), false);
  ASSERT_TRUE(wait_for_scans(watched.library(), 1, kPatience));
  fs::create_directories(root / "Project/sub");
  EXPECT_TRUE(watched.lists_once_saved(root / "Project/sub/shot.png"));
}

}  // namespace
}  // namespace glimbra::library
