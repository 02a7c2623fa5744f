#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "metadata/metadata_store.h"
#include "platform/address_wait.h"
#include "platform/file_calls.h"
#include "stores/store_json.h"
#include "stores/store_recovery.h"
#include "support/side_stores.h"
#include "support/temp_folder.h"
#include "support/wait.h"

using namespace glimbra;
using namespace std::chrono_literals;
using glimbra::testing::inode_of;
using glimbra::testing::read_file;
using glimbra::testing::write_file;
namespace fs = std::filesystem;

namespace {

using MetadataSaver = glimbra::testing::TempFolderTest;

// A clock that moves only when the test says so. `settle` returns once the saver is parked in a wait
// that nothing has satisfied yet, so everything the saver would do by the current time has been done.
class FakeTiming final : public SaverTiming {
 public:
  std::chrono::steady_clock::time_point now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }

  void wait(const std::atomic<std::uint32_t>& counter, std::uint32_t seen,
            std::optional<std::chrono::milliseconds> timeout) override {
    std::unique_lock lock(mutex_);
    parked_ = Parked{&counter, seen, timeout ? std::optional(now_ + *timeout) : std::nullopt};
    changed_.notify_all();
    changed_.wait(lock, [&] { return satisfied(); });
    parked_.reset();
    changed_.notify_all();
  }

  void wake_all(std::atomic<std::uint32_t>&) override {
    std::lock_guard lock(mutex_);
    changed_.notify_all();
  }

  void advance(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    now_ += by;
    changed_.notify_all();
  }

  void settle() {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, glimbra::testing::kPatience, [&] { return parked_ && !satisfied(); })) {
      ADD_FAILURE() << "the saver never came to rest";
    }
  }

  // The time-out of the wait the saver is parked in (none: it waits for a change only).
  std::optional<std::chrono::steady_clock::time_point> parked_deadline() {
    settle();
    std::lock_guard lock(mutex_);
    return parked_ ? parked_->deadline : std::nullopt;
  }

 private:
  struct Parked {
    const std::atomic<std::uint32_t>* counter;
    std::uint32_t seen;
    std::optional<std::chrono::steady_clock::time_point> deadline;
  };

  bool satisfied() const {
    return !parked_ || parked_->counter->load() != parked_->seen || (parked_->deadline && now_ >= *parked_->deadline);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point now_{std::chrono::hours(1)};
  std::optional<Parked> parked_;
};

CaptureMetadata notes(const std::string& text) {
  CaptureMetadata record;
  record.notes = text;
  return record;
}

std::string notes_on_disk(const fs::path& path) {
  const std::optional<Json> document = parse_store_json(read_file(path));
  if (!document) return "<unparsable>";
  return document->at("captures").at("a").at("notes").get<std::string>();
}

bool is_dirty(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  return store.dirty;
}

}  // namespace

TEST_F(MetadataSaver, OneWriteSixHundredMillisecondsAfterTheLastOfABurst) {
  auto timing = std::make_shared<FakeTiming>();
  const fs::path path = root / "library-metadata.json";
  MetadataStoreHandle handle = open_metadata_store(path, timing);
  MetadataStore& store = *handle.store;
  timing->settle();

  for (int i = 0; i < 10; ++i) {
    metadata_set_one(store, "a", notes(std::to_string(i)));
    timing->settle();
    timing->advance(100ms);
    timing->settle();
    EXPECT_FALSE(fs::exists(path)) << "change " << i;
  }
  timing->advance(499ms);
  timing->settle();
  EXPECT_FALSE(fs::exists(path)) << "599 ms after the last change";
  timing->advance(1ms);
  timing->settle();
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(notes_on_disk(path), "9");
  EXPECT_FALSE(is_dirty(store));
  EXPECT_EQ(timing->parked_deadline(), std::nullopt) << "idle: waits for the next change only";

  const ino_t written = inode_of(path);
  timing->advance(10s);
  timing->settle();
  EXPECT_EQ(inode_of(path), written) << "no second write without a change";
}

// Edits 300 ms apart (a note typed without a stop) never leave the quiet period: each is on disk at the latest
// 3 s after the first edit the file does not hold yet, in one write per such span rather than one per edit.
TEST_F(MetadataSaver, EditsThatNeverPauseAreWrittenWithinThreeSeconds) {
  auto timing = std::make_shared<FakeTiming>();
  const fs::path path = root / "library-metadata.json";
  MetadataStoreHandle handle = open_metadata_store(path, timing);
  MetadataStore& store = *handle.store;
  timing->settle();

  int writes = 0;
  ino_t written = 0;
  for (int edit = 0; edit < 100; ++edit) {
    metadata_set_one(store, "a", notes(std::to_string(edit)));
    timing->settle();
    timing->advance(300ms);
    timing->settle();
    // Now is 300 ms after this edit: the edits made 3 s ago or earlier must be on disk.
    const int oldest_due = edit - 9;
    if (oldest_due < 0) {
      ASSERT_FALSE(fs::exists(path)) << "edit " << edit;
      continue;
    }
    ASSERT_TRUE(fs::exists(path)) << "edit " << edit;
    EXPECT_GE(std::stoi(notes_on_disk(path)), oldest_due) << "edit " << edit;
    if (inode_of(path) != written) {
      written = inode_of(path);
      ++writes;
    }
  }
  EXPECT_LE(writes, 10) << "30 s of edits";
  timing->advance(600ms);
  timing->settle();
  EXPECT_EQ(notes_on_disk(path), "99");
}

// A save keeps the file it replaced under a second name, so it does not wait while that file's blocks are freed;
// the saver frees it after its own saves and after a flush, and when it starts frees one that a process left.
TEST_F(MetadataSaver, TheFileASaveReplacedIsFreedByTheSaver) {
  auto timing = std::make_shared<FakeTiming>();
  const fs::path path = root / "library-metadata.json";
  const fs::path copy = root / "library-metadata.json.replaced";
  write_file(copy, "left by a process that ended");
  MetadataStoreHandle handle = open_metadata_store(path, timing);
  MetadataStore& store = *handle.store;
  timing->settle();
  EXPECT_FALSE(fs::exists(copy));

  for (const char* text : {"first", "flushed"}) {
    metadata_set_one(store, "a", notes(text));
    ASSERT_FALSE(flush_metadata_if_dirty(store));
    timing->settle();
    EXPECT_EQ(notes_on_disk(path), text);
    EXPECT_FALSE(fs::exists(copy)) << text;
  }

  metadata_set_one(store, "a", notes("saved"));
  timing->settle();
  timing->advance(600ms);
  timing->settle();
  EXPECT_EQ(notes_on_disk(path), "saved");
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(MetadataSaver, AFailedWriteIsTriedAgainEverySixHundredMilliseconds) {
  auto timing = std::make_shared<FakeTiming>();
  // A plain file where the store's folder should be: creating the folder fails until it is removed.
  const fs::path blocker = root / "data";
  write_file(blocker, "not a folder");
  const fs::path path = blocker / "library-metadata.json";
  MetadataStoreHandle handle = open_metadata_store(path, timing);
  MetadataStore& store = *handle.store;

  metadata_set_one(store, "a", notes("x"));
  for (int attempt = 0; attempt < 3; ++attempt) {
    timing->advance(600ms);
    timing->settle();
    EXPECT_TRUE(is_dirty(store)) << "attempt " << attempt;
  }
  fs::remove(blocker);
  timing->advance(599ms);
  timing->settle();
  EXPECT_FALSE(fs::exists(path));
  timing->advance(1ms);
  timing->settle();
  ASSERT_TRUE(fs::exists(path));
  EXPECT_EQ(notes_on_disk(path), "x");
  EXPECT_FALSE(is_dirty(store));
}

TEST_F(MetadataSaver, SavesThatKeepFailingAreAStoreProblemUntilOneSucceeds) {
  auto timing = std::make_shared<FakeTiming>();
  const fs::path path = root / "library-metadata.json";
  MetadataStoreHandle handle = open_metadata_store(path, timing);
  MetadataStore& store = *handle.store;
  const std::vector<GuardedStore> stores = {metadata_guarded_store(store)};
  std::vector<std::string> events;
  int rules_runs = 0;
  const auto poll = [&] {
    stores_recovery_check(
        stores, [&] { events.push_back("recovered"); }, [&] { ++rules_runs; });
  };
  metadata_set_one(store, "a", notes("saved"));
  timing->advance(600ms);
  timing->settle();
  ASSERT_EQ(notes_on_disk(path), "saved");

  std::atomic<bool> failing{true};
  platform::ScopedFileCalls disk_full(glimbra::testing::writes_failing(ENOSPC, failing));
  metadata_set_one(store, "a", notes("kept in memory"));
  for (int attempt = 0; attempt < 3; ++attempt) {
    timing->advance(600ms);
    timing->settle();
    poll();
  }
  const std::string problem =
      "Glimbra Pro can\u2019t save your favorites, tags, notes and Project looks right now: No space left on device. "
      "Your latest changes are kept only while Glimbra Pro stays open, and Glimbra Pro keeps trying "
      "to save them.";
  EXPECT_EQ(store_problems(stores), std::vector<std::string>{problem});
  EXPECT_EQ(stores_status_texts(stores), Json::array({problem}));
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(metadata_get(store, "a").notes, "kept in memory");
  EXPECT_EQ(notes_on_disk(path), "saved");
  EXPECT_EQ(flush_metadata_if_dirty(store), std::error_code(ENOSPC, std::system_category()));

  failing = false;
  timing->advance(600ms);
  timing->settle();
  EXPECT_EQ(notes_on_disk(path), "kept in memory");
  poll();
  EXPECT_EQ(events, std::vector<std::string>{"recovered"});
  EXPECT_EQ(rules_runs, 1);
  EXPECT_EQ(stores_status_texts(stores), Json::array());
  poll();
  EXPECT_EQ(events.size(), 1u);

  // stores_status saves at once when the saver has not succeeded yet, and lists nothing then.
  failing = true;
  metadata_set_one(store, "a", notes("again"));
  timing->advance(600ms);
  timing->settle();
  ASSERT_EQ(store_problems(stores).size(), 1u);
  failing = false;
  EXPECT_EQ(stores_status_texts(stores), Json::array());
  EXPECT_EQ(notes_on_disk(path), "again");
}

TEST_F(MetadataSaver, ChangesWhileTheFileCannotBeReadAreNeverWritten) {
  auto timing = std::make_shared<FakeTiming>();
  const fs::path path = root / "library-metadata.json";
  write_file(path, "{\"captures\":{}}");
  MetadataStoreHandle handle = open_metadata_store(path, timing);
  MetadataStore& store = *handle.store;
  {
    std::lock_guard lock(store.mutex);
    store.read_problem = StoreProblem::AccessDenied;
    mark_metadata_changed(store);
  }
  timing->advance(1s);
  timing->settle();
  EXPECT_FALSE(is_dirty(store)) << "cleared without writing";
  EXPECT_EQ(read_file(path), "{\"captures\":{}}");
}

TEST_F(MetadataSaver, ReleasingTheHandleWritesAChangeMadeJustBefore) {
  auto timing = std::make_shared<FakeTiming>();
  const fs::path path = root / "library-metadata.json";
  MetadataStoreHandle handle = open_metadata_store(path, timing);
  metadata_set_one(*handle.store, "a", notes("last"));
  release_metadata_saver(handle);
  EXPECT_EQ(notes_on_disk(path), "last");

  handle = open_metadata_store(path, timing);
  metadata_set_one(*handle.store, "a", notes("replaced"));
  // The fake clock parks one saver at a time, so the second store gets a clock of its own.
  handle = open_metadata_store(root / "other.json", std::make_shared<FakeTiming>());
  EXPECT_EQ(notes_on_disk(path), "replaced") << "a handle that is replaced is released first";
}

// The saver writes as soon as it is woken (its clock jumps a second per reading) while the test changes
// records in every way and flushes after each change: whichever write lands last, the file must parse and
// hold exactly what memory holds.
TEST_F(MetadataSaver, SaverAndFlushRacingLeaveTheNewestDataOnDisk) {
  class JumpingTiming final : public SaverTiming {
   public:
    std::chrono::steady_clock::time_point now() override {
      return std::chrono::steady_clock::time_point(std::chrono::seconds(ticks_.fetch_add(1)));
    }
    void wait(const std::atomic<std::uint32_t>& counter, std::uint32_t seen,
              std::optional<std::chrono::milliseconds> timeout) override {
      platform::wait_on_address(counter, seen, timeout);
    }
    void wake_all(std::atomic<std::uint32_t>& counter) override { platform::wake_by_address_all(counter); }

   private:
    std::atomic<std::int64_t> ticks_{0};
  };

  // Durability is not what this test is about; without fsync thousands of rounds take a moment.
  platform::FileCalls calls = platform::system_file_calls();
  calls.fsync = [](int) { return 0; };
  platform::ScopedFileCalls no_sync(calls);

  const fs::path path = root / "library-metadata.json";
  MetadataStoreHandle handle = open_metadata_store(path, std::make_shared<JumpingTiming>());
  MetadataStore& store = *handle.store;
  std::mt19937 random(7);
  const auto some_id = [&] { return "c" + std::to_string(random() % 12); };
  for (int round = 0; round < 2000; ++round) {
    switch (random() % 6) {
      case 0:
      case 1:
        metadata_set_one(store, some_id(), notes(std::to_string(round)));
        break;
      case 2:
        metadata_set_one(store, some_id(), CaptureMetadata{});
        break;
      case 3: {
        RecordCarry carry = RecordCarry::none;
        carry_capture_metadata(store, some_id(), some_id(), std::nullopt, carry);
        break;
      }
      case 4:
        metadata_add_applied_rules(store, some_id(), {"r" + std::to_string(round % 3)});
        break;
      case 5:
        set_project_appearance(store, "p" + std::to_string(random() % 3),
                               round % 2 ? std::optional(ProjectAppearance{"star", "blue"}) : std::nullopt);
        break;
    }
    if (round % 3 == 0) std::this_thread::yield();
    flush_metadata_if_dirty(store);
    if (fs::exists(path)) {
      // What changes count against the size limit never falls below the file they make.
      std::lock_guard lock(store.mutex);
      ASSERT_GE(store.file_bytes, fs::file_size(path)) << "round " << round;
      ASSERT_LE(store.file_bytes, fs::file_size(path) + 2 * kMetadataFileSlack) << "round " << round;
    }
    const auto on_disk = load_metadata_store(path);
    ASSERT_TRUE(std::holds_alternative<MetadataMaps>(on_disk)) << "round " << round;
    ASSERT_EQ(std::get<MetadataMaps>(on_disk).captures, metadata_all_records(store)) << "round " << round;
    ASSERT_EQ(std::get<MetadataMaps>(on_disk).projects, project_appearances_snapshot(store)) << "round " << round;
  }
  metadata_set_one(store, "last", notes("last"));
  release_metadata_saver(handle);
  const auto on_disk = load_metadata_store(path);
  EXPECT_EQ(std::get<MetadataMaps>(on_disk).captures.at("last").notes, "last");
}
