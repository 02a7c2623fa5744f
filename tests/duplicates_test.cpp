// The duplicate check over real folders scanned by real libraries: its counters, the order of groups and
// members, reruns while a check runs, the hash cache file (reader, writer, merge after an unreadable start,
// size limit) and what the commands emit and record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "duplicates/check.h"
#include "duplicates/copy_confirmation.h"
#include "duplicates/duplicates_commands.h"
#include "duplicates/hash_cache.h"
#include "platform/file_calls.h"
#include "stores/store_file.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra::duplicates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;

constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";  // "abc"

// Writes a capture file whose modification (and so capture) time is `seconds` after 2020-01-01.
void put(const fs::path& path, const std::string& bytes, int64_t seconds = 0) {
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
  const auto when = std::chrono::sys_seconds{std::chrono::seconds{1577836800 + seconds}};
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(when));
}

// The file at `path` as a cache file names it: its inode and status-change time.
HashedFile file_at(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return HashedFile{st.st_ino, int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec, std::nullopt};
}

// A library over a folder with its scan thread but no watcher: it scans once at start and then only when asked.
// Files named "offline-..." stand for a cloud provider's placeholders.
class ScannedLibrary {
 public:
  explicit ScannedLibrary(const fs::path& root, bool scan = true) {
    library::LibraryOptions options;
    options.is_online_only = [](const platform::DirectoryEntry& entry) { return entry.name.starts_with("offline-"); };
    options.probe = [](const std::string&, index::CaptureFormat) { return index::ProbeResult{}; };
    library = std::make_shared<library::Library>(root.string(), false, nullptr, options);
    if (!scan) return;
    thread_ = std::thread([shared = library] { library::run_library_scanner(shared); });
    EXPECT_TRUE(library::wait_for_scans(*library, 1, testing::kPatience));
  }
  ~ScannedLibrary() {
    library::stop_library(*library);
    if (thread_.joinable()) thread_.join();
  }

  void rescan() {
    const uint64_t done = library::library_scans_completed(*library);
    library::request_rescan(*library, false);
    EXPECT_TRUE(library::wait_for_scans(*library, done + 1, testing::kPatience));
  }

  std::string id_of(const std::string& filename) const {
    for (const auto& capture : library::current_index_snapshot(*library)->captures) {
      if (capture.filename == filename) return capture.id;
    }
    ADD_FAILURE() << "no capture " << filename;
    return {};
  }

  std::shared_ptr<library::Library> library;

 private:
  std::thread thread_;
};

// Counts the bytes read from capture files (files under `folder`) through the file calls, and can hold the
// first such read until the test lets it go.
class CaptureReads {
 public:
  explicit CaptureReads(const fs::path& folder, bool hold_first = false)
      : prefix_(folder.string() + "/"), holding_(hold_first), scoped_(calls()) {}

  uint64_t bytes() const { return bytes_.load(); }
  void wait_until_held() {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, testing::kPatience, [&] { return held_; }));
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  platform::FileCalls calls() {
    platform::FileCalls calls = platform::system_file_calls();
    calls.open = [this](const char* path, int flags, mode_t mode) {
      const int fd = platform::system_file_calls().open(path, flags, mode);
      std::lock_guard lock(mutex_);
      if (fd >= 0 && std::string_view(path).starts_with(prefix_)) capture_fds_.insert(fd);
      return fd;
    };
    calls.close = [this](int fd) {
      {
        std::lock_guard lock(mutex_);
        capture_fds_.erase(fd);
      }
      return platform::system_file_calls().close(fd);
    };
    calls.read = [this](int fd, void* buffer, size_t size) -> ssize_t {
      {
        std::unique_lock lock(mutex_);
        if (!capture_fds_.contains(fd)) return platform::system_file_calls().read(fd, buffer, size);
        if (holding_) {
          holding_ = false;
          held_ = true;
          changed_.notify_all();
          changed_.wait(lock, [&] { return released_; });
        }
      }
      const ssize_t got = platform::system_file_calls().read(fd, buffer, size);
      if (got > 0) bytes_ += static_cast<uint64_t>(got);
      return got;
    };
    return calls;
  }

  const std::string prefix_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> capture_fds_;
  bool holding_, held_ = false, released_ = false;
  std::atomic<uint64_t> bytes_{0};
  platform::ScopedFileCalls scoped_;
};

class DuplicateCheck : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    glimbra_ = root / "Glimbra";
    shots_ = root / "Shots";
    fs::create_directories(glimbra_);
    fs::create_directories(shots_);
    cache_ = load_hash_cache(cache_path());
  }

  fs::path cache_path() const { return root / "data" / "hash-cache.json"; }

  // Runs one check to its end on this thread, as the "duplicates" thread would.
  DuplicatesSnapshot check(const LibraryList& libraries, CheckOptions options = {}) {
    {
      std::lock_guard lock(state_->mutex);
      state_->running = state_->is_checking = true;
    }
    run_duplicates_check(DuplicatesJob{libraries, cache_, state_, nullptr, std::move(options)});
    return duplicate_groups_snapshot(*state_);
  }

  fs::path glimbra_, shots_;
  std::shared_ptr<HashCache> cache_;
  std::shared_ptr<DuplicatesState> state_ = std::make_shared<DuplicatesState>();
};

// Ids of a group's members, for comparing with the expected order.
std::vector<std::string> member_ids(const HashGroup& group) {
  std::vector<std::string> ids;
  for (const auto& member : group.members) ids.push_back(member.id);
  return ids;
}

TEST_F(DuplicateCheck, CountersOfSmallFolders) {
  struct File {
    bool screenshots;
    std::string name;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<File> files;
    DuplicatesStats stats;  // millis not compared
    std::vector<size_t> group_sizes;
  };
  const std::vector<Case> cases = {
      {"same size, other bytes", {{false, "a.png", "abc"}, {false, "b.png", "abd"}}, {2, 2, 2, 0, 0, 0, 0}, {}},
      {"two empty files", {{false, "a.png", ""}, {false, "b.png", ""}}, {2, 0, 0, 0, 0, 0, 0}, {}},
      {"an online-only twin leaves the other alone in its size",
       {{false, "offline-a.png", "abc"}, {false, "b.png", "abc"}},
       {2, 0, 0, 0, 1, 0, 0},
       {}},
      {"a unique size costs nothing", {{false, "a.png", "abc"}, {false, "b.png", "abcd"}}, {2, 0, 0, 0, 0, 0, 0}, {}},
      {"three copies and an empty file",
       {{false, "a.png", "abc"}, {false, "P/b.png", "abc"}, {false, "c.jpg", "abc"}, {false, "d.png", ""}},
       {4, 3, 3, 0, 0, 0, 0},
       {3}},
      {"a Glimbra capture and its Screenshots twin",
       {{false, "a.png", "abc"}, {true, "s.png", "abc"}},
       {2, 2, 2, 0, 0, 0, 0},
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(glimbra_);
    fs::remove_all(shots_);
    fs::create_directories(glimbra_);
    fs::create_directories(shots_);
    // Path-form ids come back with the same names, sizes and times: each case starts without cached hashes.
    cache_->entries.clear();
    for (const File& file : c.files) put((file.screenshots ? shots_ : glimbra_) / file.name, file.bytes);
    ScannedLibrary glimbra(glimbra_), shots(shots_);
    DuplicatesSnapshot result = check({glimbra.library, shots.library});
    result.stats.millis = 0;
    EXPECT_EQ(result.stats, c.stats);
    std::vector<size_t> sizes;
    for (const auto& group : result.groups) {
      sizes.push_back(group.members.size());
      EXPECT_EQ(group.hash, kAbc);
      EXPECT_EQ(group.file_size, 3u);
    }
    EXPECT_EQ(sizes, c.group_sizes);
    EXPECT_TRUE(result.has_checked);
    EXPECT_FALSE(result.is_checking);
  }
}

TEST_F(DuplicateCheck, GroupsByWastedSpaceThenHashAndMembersOldestFirst) {
  // Wasted space: "abcdefghij" 1 x 10, "0123" 2 x 4, "01234567" 1 x 8 (its hash sorts after 0123's), "4567" 1 x 4.
  put(glimbra_ / "w1.png", "abcdefghij", 50);
  put(glimbra_ / "w2.png", "abcdefghij", 40);
  put(glimbra_ / "old.png", "0123", 1000);
  put(glimbra_ / "newest.png", "0123", 3000);
  put(glimbra_ / "middle.png", "0123", 2000);
  put(glimbra_ / "e1.png", "01234567", 5);
  put(glimbra_ / "e2.png", "01234567", 6);
  put(glimbra_ / "tie1.png", "4567", 7);
  put(glimbra_ / "tie2.png", "4567", 7);
  put(glimbra_ / "lone.png", "89ab", 8);
  ScannedLibrary glimbra(glimbra_);
  const DuplicatesSnapshot result = check({glimbra.library});

  ASSERT_EQ(result.groups.size(), 4u);
  EXPECT_EQ(result.groups[0].hash.substr(0, 12), "72399361da6a");
  EXPECT_EQ(member_ids(result.groups[0]), (std::vector{glimbra.id_of("w2.png"), glimbra.id_of("w1.png")}));
  EXPECT_EQ(result.groups[1].hash.substr(0, 12), "1be2e452b46d");
  EXPECT_EQ(member_ids(result.groups[1]),
            (std::vector{glimbra.id_of("old.png"), glimbra.id_of("middle.png"), glimbra.id_of("newest.png")}));
  EXPECT_EQ(result.groups[2].hash.substr(0, 12), "924592b9b103");
  EXPECT_EQ(result.groups[3].hash.substr(0, 12), "db2e7f1bd5ab");
  // Equal capture times: by id bytes.
  std::vector<std::string> tie = {glimbra.id_of("tie1.png"), glimbra.id_of("tie2.png")};
  std::sort(tie.begin(), tie.end());
  EXPECT_EQ(member_ids(result.groups[3]), tie);
  EXPECT_EQ(result.groups[3].members[0].file_size, 4u);
  EXPECT_EQ(result.groups[3].members[0].modified_at, (1577836800 + 7) * int64_t{1000});
  EXPECT_EQ(result.stats.candidates, 10u);
}

// Waits until a file written in `folder` now gets a later status-change time than `than`: the time moves in clock
// ticks, and a write in the same tick as another would leave it as it was.
void wait_for_a_later_change_time(const fs::path& folder, int64_t than) {
  const fs::path probe = folder / ".probe";
  EXPECT_TRUE(testing::wait_until([&] {
    write_file(probe, "tick");
    return file_at(probe).changed_ns > than;
  }));
  fs::remove(probe);
}

// Before an extra copy goes to the Trash, it and the copy to keep are confirmed to be what the last check found them:
// each as the check saw it (size, modification and status-change times), or read again and still of the group's
// contents.
TEST_F(DuplicateCheck, ACopyIsConfirmedAsTheCheckSawItBeforeItGoes) {
  const fs::path keep = glimbra_ / "keep.png", extra = glimbra_ / "Trip" / "extra.png";
  constexpr int64_t kSeenAt = 1577836800000;  // put() with no seconds
  struct Case {
    std::string name;
    std::function<void()> change;
    std::string extra_id;
    bool confirmed;
  };
  const std::vector<Case> cases = {
      {"both as the check saw them", [] {}, "pextra", true},
      {"the extra written anew with the same bytes", [&] { put(extra, "abc", 60); }, "pextra", true},
      {"the extra written anew with the same bytes, its time put back", [&] { put(extra, "abc"); }, "pextra", true},
      {"the extra edited, its size kept", [&] { put(extra, "abd", 60); }, "pextra", false},
      {"the extra edited, its size kept and its time put back", [&] { put(extra, "abd"); }, "pextra", false},
      {"the extra grown", [&] { put(extra, "abcd"); }, "pextra", false},
      {"the copy to keep edited", [&] { put(keep, "abd", 60); }, "pextra", false},
      {"the copy to keep edited, its time put back", [&] { put(keep, "abd"); }, "pextra", false},
      {"the extra gone", [&] { fs::remove(extra); }, "pextra", false},
      {"a capture the check found no copy of the one kept", [] {}, "pother", false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    put(keep, "abc");
    put(extra, "abc");
    const int64_t keep_seen = file_at(keep).changed_ns, extra_seen = file_at(extra).changed_ns;
    {
      std::lock_guard lock(state_->mutex);
      state_->groups = {
          HashGroup{kAbc, {{"pkeep", 3, kSeenAt, {}, keep_seen}, {"pextra", 3, kSeenAt, {}, extra_seen}}, 3}};
    }
    wait_for_a_later_change_time(glimbra_, std::max(keep_seen, extra_seen));
    one.change();
    EXPECT_EQ(still_copies(*state_, "pkeep", keep, one.extra_id, extra, {}), one.confirmed);
  }
}

TEST(GroupOrder, IsTotalOverWastedSpaceAndHash) {
  auto group = [](const char* hash, size_t members, uint64_t size) {
    return HashGroup{hash, std::vector<HashGroupMember>(members), size};
  };
  std::vector<HashGroup> groups = {group("b", 2, 8), group("a", 3, 4), group("c", 2, 10), group("a", 2, 1),
                                   group("0", 2, 8)};
  std::sort(groups.begin(), groups.end(), group_comes_first);
  std::vector<std::pair<std::string, uint64_t>> order;
  order.reserve(groups.size());
  for (const auto& g : groups) order.emplace_back(g.hash, g.file_size);
  EXPECT_EQ(order, (std::vector<std::pair<std::string, uint64_t>>{{"c", 10}, {"0", 8}, {"a", 4}, {"b", 8}, {"a", 1}}));
}

TEST_F(DuplicateCheck, FilesThatChangedOrWereSwappedAfterTheScanAreUnreadable) {
  put(root / "twin.png", "abc");
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> change;
  };
  const std::vector<Case> cases = {
      {"rewritten with a new time", [](const fs::path& p) { put(p, "abd", 99); }},
      {"grown", [](const fs::path& p) { put(p, "abcd"); }},
      {"a FIFO in its place (the check must not block on it)",
       [](const fs::path& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
       }},
      {"a link to an identical file",
       [this](const fs::path& p) {
         fs::remove(p);
         fs::create_symlink(root / "twin.png", p);
       }},
      {"removed", [](const fs::path& p) { fs::remove(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(glimbra_);
    put(glimbra_ / "a.png", "abc");
    put(glimbra_ / "b.png", "abc");
    cache_->entries.clear();
    ScannedLibrary glimbra(glimbra_);
    c.change(glimbra_ / "b.png");
    const DuplicatesSnapshot result = check({glimbra.library});
    EXPECT_EQ(result.stats.candidates, 2u);
    EXPECT_EQ(result.stats.hashed, 1u);
    EXPECT_EQ(result.stats.unreadable, 1u);
    EXPECT_TRUE(result.groups.empty());
    // Until the library rescans; then the file is what its record says again (or gone).
    glimbra.rescan();
    EXPECT_EQ(check({glimbra.library}).stats.unreadable, 0u);
  }
}

TEST_F(DuplicateCheck, FilesFoundOnlineOnlyWhenLookedAt) {
  put(glimbra_ / "a.png", "abc", 1);
  put(glimbra_ / "placeholder.png", "abc", 2);
  put(glimbra_ / "recalled.png", "abc", 3);
  ScannedLibrary glimbra(glimbra_);
  // The provider turns "placeholder" online only before the check looks, and "recalled" while it is read.
  std::atomic<int> recalled_looks{0};
  CheckOptions options;
  options.is_online_only = [&](const platform::FileStatus& status) {
    const int64_t second = status.modified_at / 1000 - 1577836800;
    if (second == 2) return true;
    return second == 3 && ++recalled_looks == 2;
  };
  const DuplicatesSnapshot result = check({glimbra.library}, options);
  EXPECT_EQ(result.stats.candidates, 3u);
  EXPECT_EQ(result.stats.hashed, 1u);
  EXPECT_EQ(result.stats.online_only, 1u);
  EXPECT_EQ(result.stats.unreadable, 1u);
}

TEST_F(DuplicateCheck, ASecondCheckReadsNoCaptureByte) {
  put(glimbra_ / "a.png", std::string(3u << 20, 'x'));
  put(glimbra_ / "b.png", std::string(3u << 20, 'x'));
  put(glimbra_ / "c.png", "abc");
  put(glimbra_ / "d.png", "abd");
  ScannedLibrary glimbra(glimbra_);
  // Each member carries the status-change time of the file its hash was taken of or found to hold for, which an
  // extra copy is confirmed against before it goes to the Trash.
  const auto change_times_as_seen = [&](const DuplicatesSnapshot& result) {
    ASSERT_EQ(result.groups.size(), 1u);
    for (const HashGroupMember& member : result.groups[0].members) {
      const char* name = member.id == glimbra.id_of("a.png") ? "a.png" : "b.png";
      EXPECT_EQ(member.changed_ns, file_at(glimbra_ / name).changed_ns) << name;
    }
  };
  {
    CaptureReads reads(glimbra_);
    const DuplicatesSnapshot first = check({glimbra.library});
    EXPECT_EQ(reads.bytes(), (6u << 20) + 6u);
    EXPECT_EQ(first.stats.hashed, 4u);
    change_times_as_seen(first);
  }
  {
    CaptureReads reads(glimbra_);
    const DuplicatesSnapshot again = check({glimbra.library});
    EXPECT_EQ(reads.bytes(), 0u);
    EXPECT_EQ(again.stats.from_cache, 4u);
    change_times_as_seen(again);
  }
  // After a restart the cache comes from its file, written well after the captures last changed.
  fs::last_write_time(cache_path(), fs::file_time_type::clock::now() + 1s);
  cache_ = load_hash_cache(cache_path());
  {
    CaptureReads reads(glimbra_);
    EXPECT_EQ(check({glimbra.library}).stats.from_cache, 4u);
    EXPECT_EQ(reads.bytes(), 0u);
  }
  // An entry whose capture changed size or time is not used.
  put(glimbra_ / "d.png", "abc", 60);
  glimbra.rescan();
  CaptureReads reads(glimbra_);
  const DuplicatesSnapshot changed = check({glimbra.library});
  EXPECT_EQ(reads.bytes(), 3u);
  EXPECT_EQ(changed.stats.hashed, 1u);
  EXPECT_EQ(changed.groups.size(), 2u);
}

// Other bytes of the same length with the old time set back: the size and time the cache keys on stay, but the
// file's status-change time moves, so its hash is taken again rather than grouping it with what it no longer equals.
// The cache file names each entry's file (inode and change time), so that holds across a restart too, even when the
// cache was saved after the rewrite, without a look at the rewritten file.
TEST_F(DuplicateCheck, AFileRewrittenWithItsSizeAndTimeKeptIsHashedAgain) {
  const struct {
    const char* what;
    bool restart;
    bool saved_after_rewrite;  // a's capture gone and the cache saved, then a restart and a copy c of b's old bytes
    uint64_t hashed;
  } cases[] = {
      {"in one run", false, false, 1},
      {"after a restart", true, false, 1},
      {"after a restart, the cache saved after the rewrite", false, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(glimbra_);
    put(glimbra_ / "a.png", "abc", 1);
    put(glimbra_ / "b.png", "abc", 2);
    cache_ = std::make_shared<HashCache>(cache_path());
    ScannedLibrary glimbra(glimbra_);
    ASSERT_EQ(check({glimbra.library}).groups.size(), 1u);
    if (c.restart) cache_ = load_hash_cache(cache_path());

    put(glimbra_ / "b.png", "abd", 2);
    if (c.saved_after_rewrite) {
      fs::remove(glimbra_ / "a.png");
      glimbra.rescan();
      check({glimbra.library});
      ASSERT_EQ(parse_hash_cache(read_file(cache_path()))->size(), 1u);
      // Written well after b last changed, so only what the entry names can tell.
      fs::last_write_time(cache_path(), fs::file_time_type::clock::now() + 1s);
      cache_ = load_hash_cache(cache_path());
      put(glimbra_ / "c.png", "abc", 3);
    }
    glimbra.rescan();
    const DuplicatesSnapshot after = check({glimbra.library});
    EXPECT_TRUE(after.groups.empty());
    EXPECT_EQ(after.stats.hashed, c.hashed);
    EXPECT_NE(cache_->entries.at(glimbra.id_of("b.png")).hash, kAbc);
  }
}

// A cache file of an older version, whose entries name no file: its entries hold, as before, for files unchanged
// since well before it was written, and the next save names their files.
TEST_F(DuplicateCheck, AnOlderCacheFileIsTrustedAsBeforeAndThenNamesItsFiles) {
  put(glimbra_ / "a.png", "abc", 1);
  put(glimbra_ / "b.png", "abc", 2);
  ScannedLibrary glimbra(glimbra_);
  const auto entry = [&](const char* name, int64_t second) {
    return "\"" + glimbra.id_of(name) + "\":{\"hash\":\"" + kAbc +
           "\",\"fileSize\":3,\"modifiedAt\":" + std::to_string((1577836800 + second) * 1000) + "}";
  };
  fs::create_directories(cache_path().parent_path());
  write_file(cache_path(), R"({"version":1,"entries":{)" + entry("a.png", 1) + "," + entry("b.png", 2) + "}}");
  fs::last_write_time(cache_path(), fs::file_time_type::clock::now() + 1s);
  cache_ = load_hash_cache(cache_path());

  EXPECT_EQ(check({glimbra.library}).stats.from_cache, 2u);
  const HashCacheEntries saved = parse_hash_cache(read_file(cache_path())).value();
  for (const char* name : {"a.png", "b.png"}) EXPECT_EQ(saved.at(glimbra.id_of(name)).file, file_at(glimbra_ / name));
}

TEST_F(DuplicateCheck, AHashInTheCacheFileThatIsNoHashIsNotUsed) {
  put(glimbra_ / "a.png", "abc", 1);
  put(glimbra_ / "b.png", "abc", 2);
  put(glimbra_ / "c.png", "abd", 3);
  ScannedLibrary glimbra(glimbra_);
  const auto entry = [&](const char* name, const std::string& hash, int64_t second) {
    return "\"" + glimbra.id_of(name) + "\":{\"hash\":\"" + hash +
           "\",\"fileSize\":3,\"modifiedAt\":" + std::to_string((1577836800 + second) * 1000) + "}";
  };
  // By hand: a and b given one hash that is no SHA-256 at all, c one in capitals.
  fs::create_directories(cache_path().parent_path());
  write_file(cache_path(), R"({"version":1,"entries":{)" + entry("a.png", "zz", 1) + "," + entry("b.png", "zz", 2) +
                               "," + entry("c.png", std::string(64, 'Z'), 3) + "}}");
  // Written well after the captures last changed, so only the hashes themselves are in question.
  fs::last_write_time(cache_path(), fs::file_time_type::clock::now() + 1s);
  cache_ = load_hash_cache(cache_path());

  const DuplicatesSnapshot result = check({glimbra.library});
  EXPECT_EQ(result.stats.hashed, 3u);
  EXPECT_EQ(result.stats.from_cache, 0u);
  ASSERT_EQ(result.groups.size(), 1u);
  EXPECT_EQ(result.groups[0].hash, kAbc);
  EXPECT_EQ(member_ids(result.groups[0]), (std::vector{glimbra.id_of("a.png"), glimbra.id_of("b.png")}));
}

// Names of one file (hard links) hold its bytes once: the group says which members are that file, and the space
// the group could free counts each file once.
TEST_F(DuplicateCheck, HardLinksAreOneFileInTheirGroup) {
  put(glimbra_ / "a.png", "abc", 1);
  fs::create_hard_link(glimbra_ / "a.png", glimbra_ / "b.png");
  put(glimbra_ / "c.png", "abc", 3);
  put(glimbra_ / "only.png", "0123", 4);
  fs::create_hard_link(glimbra_ / "only.png", glimbra_ / "link.png");
  put(glimbra_ / "w1.png", "wx", 5);
  put(glimbra_ / "w2.png", "wx", 6);
  ScannedLibrary glimbra(glimbra_);
  const std::string a = glimbra.id_of("a.png"), b = glimbra.id_of("b.png");
  const std::string first_link = std::min(a, b), second_link = std::max(a, b);
  const std::string only = std::min(glimbra.id_of("only.png"), glimbra.id_of("link.png"));

  for (const char* pass : {"hashed", "from the cache"}) {
    SCOPED_TRACE(pass);
    const DuplicatesSnapshot result = check({glimbra.library});
    // Space to free: "abc" 1 x 3 (two files under three names), "wx" 1 x 2, "0123" nothing (one file, two names).
    ASSERT_EQ(result.groups.size(), 3u);
    EXPECT_EQ(result.groups[0].hash, kAbc);
    EXPECT_EQ(group_files(result.groups[0]), 2u);
    EXPECT_EQ(member_ids(result.groups[0]), (std::vector{first_link, second_link, glimbra.id_of("c.png")}));
    EXPECT_EQ(result.groups[0].members[0].same_file_as, std::nullopt);
    EXPECT_EQ(result.groups[0].members[1].same_file_as, first_link);
    EXPECT_EQ(result.groups[0].members[2].same_file_as, std::nullopt);
    EXPECT_EQ(group_files(result.groups[1]), 2u);
    EXPECT_EQ(result.groups[1].file_size, 2u);
    EXPECT_EQ(group_files(result.groups[2]), 1u);
    EXPECT_EQ(result.groups[2].members[1].same_file_as, only);

    const Json members = duplicates_snapshot_json(result)["groups"][0]["members"];
    EXPECT_FALSE(members.at(0).contains("sameFileAs"));
    EXPECT_EQ(members.at(1).at("sameFileAs"), first_link);
  }
}

TEST_F(DuplicateCheck, TheCacheFileFollowsTheCaptures) {
  put(glimbra_ / "a.png", "abc", 1);
  put(glimbra_ / "b.png", "abc", 2);
  put(glimbra_ / "c.png", "abcd", 3);
  {
    ScannedLibrary glimbra(glimbra_);
    check({glimbra.library});
    const std::string a = glimbra.id_of("a.png"), b = glimbra.id_of("b.png");
    const auto entry = [&](const std::string& id, int64_t second, const char* name) {
      const HashedFile file = file_at(glimbra_ / name);
      return "\"" + id + "\":{\"hash\":\"" + kAbc +
             "\",\"fileSize\":3,\"modifiedAt\":" + std::to_string((1577836800 + second) * 1000) +
             ",\"inode\":" + std::to_string(file.inode) + ",\"changedNs\":" + std::to_string(file.changed_ns) + "}";
    };
    const std::string entries =
        a < b ? entry(a, 1, "a.png") + "," + entry(b, 2, "b.png") : entry(b, 2, "b.png") + "," + entry(a, 1, "a.png");
    EXPECT_EQ(read_file(cache_path()), "{\"version\":1,\"entries\":{" + entries + "}}");
  }
  // Both libraries scanned, no captures left: every entry goes, and the file says so.
  fs::remove_all(glimbra_);
  fs::create_directories(glimbra_);
  ScannedLibrary empty(glimbra_), shots(shots_);
  check({empty.library, shots.library});
  EXPECT_EQ(read_file(cache_path()), R"({"version":1,"entries":{}})");
}

TEST_F(DuplicateCheck, AGlimbraLibraryWithoutAScanStoresNothing) {
  put(glimbra_ / "a.png", "abc");
  put(glimbra_ / "b.png", "abc");
  put(shots_ / "s.png", "abc");
  ScannedLibrary unscanned(glimbra_, false), shots(shots_);
  const DuplicatesSnapshot result = check({unscanned.library, shots.library});
  EXPECT_FALSE(result.has_checked);
  EXPECT_FALSE(result.is_checking);
  EXPECT_FALSE(state_->result_key);
  EXPECT_FALSE(fs::exists(cache_path()));

  // A Screenshots library without a scan: the Glimbra folder's captures alone.
  ScannedLibrary glimbra(glimbra_), shots_unscanned(shots_, false);
  EXPECT_EQ(check({glimbra.library, shots_unscanned.library}).groups.at(0).members.size(), 2u);
}

TEST(HashCacheFile, ReaderRefusesWholeFiles) {
  const std::string entry = R"({"hash":"h","fileSize":3,"modifiedAt":-5})";
  const HashCacheEntries one = {{"a", HashCacheEntry{"h", 3, -5, {}}}};
  struct Case {
    const char* what;
    std::string text;
    std::optional<HashCacheEntries> entries;
  };
  const std::vector<Case> cases = {
      {"plain", R"({"version":1,"entries":{"a":)" + entry + "}}", one},
      {"white space around", " \r\n\t{\"version\":1,\"entries\":{\"a\":" + entry + "}} \n", one},
      {"keys in another order, others skipped",
       R"({"x":[1,{"y":null}],"entries":{"a":{"z":{},"modifiedAt":-5,"fileSize":3,"hash":"h"}},"x":2,"version":1})",
       one},
      {"the array forms", R"([1,{"a":["h",3,-5]}])", one},
      {"a repeated capture id: the later counts",
       R"({"version":1,"entries":{"a":{"hash":"old","fileSize":1,"modifiedAt":1},"a":)" + entry + "}}", one},
      {"another version", R"({"version":2,"entries":{"a":)" + entry + "}}", HashCacheEntries{}},
      {"the extreme values", R"({"version":4294967295,"entries":{}})", HashCacheEntries{}},
      {"the entry's file",
       R"({"version":1,"entries":{"a":{"hash":"h","fileSize":3,"modifiedAt":-5,)"
       R"("changedNs":-1,"inode":18446744073709551615}}})",
       HashCacheEntries{{"a", HashCacheEntry{"h", 3, -5, HashedFile{UINT64_MAX, -1, std::nullopt}}}}},
      {"an inode without a change time names no file",
       R"({"version":1,"entries":{"a":{"hash":"h","fileSize":3,"modifiedAt":-5,"inode":7}}})", one},
      {"inode twice", R"({"version":1,"entries":{"a":{"hash":"h","fileSize":3,"modifiedAt":-5,"inode":7,"inode":7}}})",
       std::nullopt},
      {"negative inode", R"({"version":1,"entries":{"a":{"hash":"h","fileSize":3,"modifiedAt":-5,"inode":-7}}})",
       std::nullopt},
      {"change time as text",
       R"({"version":1,"entries":{"a":{"hash":"h","fileSize":3,"modifiedAt":-5,"changedNs":"7"}}})", std::nullopt},
      {"largest size, smallest time",
       R"({"version":1,"entries":{"a":{"hash":"h","fileSize":18446744073709551615,)"
       R"("modifiedAt":-9223372036854775808}}})",
       HashCacheEntries{{"a", HashCacheEntry{"h", UINT64_MAX, INT64_MIN, {}}}}},
      {"version twice", R"({"version":1,"version":1,"entries":{}})", std::nullopt},
      {"hash twice", R"({"version":1,"entries":{"a":{"hash":"h","hash":"h","fileSize":3,"modifiedAt":-5}}})",
       std::nullopt},
      {"missing entries", R"({"version":1})", std::nullopt},
      {"missing modifiedAt", R"({"version":1,"entries":{"a":{"hash":"h","fileSize":3}}})", std::nullopt},
      {"version as text", R"({"version":"1","entries":{}})", std::nullopt},
      {"version a fraction", R"({"version":1.0,"entries":{}})", std::nullopt},
      {"version an exponent", R"({"version":1e0,"entries":{}})", std::nullopt},
      {"version too large", R"({"version":4294967296,"entries":{}})", std::nullopt},
      {"version negative", R"({"version":-1,"entries":{}})", std::nullopt},
      {"entries an array", R"({"version":1,"entries":[]})", std::nullopt},
      {"hash a number", R"({"version":1,"entries":{"a":{"hash":1,"fileSize":3,"modifiedAt":-5}}})", std::nullopt},
      {"negative size", R"({"version":1,"entries":{"a":{"hash":"h","fileSize":-1,"modifiedAt":-5},"b":)" + entry + "}}",
       std::nullopt},
      {"size past 64 bits",
       R"({"version":1,"entries":{"a":{"hash":"h","fileSize":18446744073709551616,"modifiedAt":0}}})", std::nullopt},
      {"size a fraction", R"({"version":1,"entries":{"a":{"hash":"h","fileSize":3.5,"modifiedAt":0}}})", std::nullopt},
      {"time past 63 bits",
       R"({"version":1,"entries":{"a":{"hash":"h","fileSize":3,"modifiedAt":9223372036854775808}}})", std::nullopt},
      {"trailing text", R"({"version":1,"entries":{}}x)", std::nullopt},
      {"a second document", R"({"version":1,"entries":{}}{})", std::nullopt},
      {"top level a number", "1", std::nullopt},
      {"top array of three", R"([1,{},3])", std::nullopt},
      {"entry array of two", R"([1,{"a":["h",3]}])", std::nullopt},
      {"entry a string", R"({"version":1,"entries":{"a":"h"}})", std::nullopt},
      {"a byte-order mark", "\xEF\xBB\xBF{\"version\":1,\"entries\":{}}", std::nullopt},
      {"malformed UTF-8 in an id", "{\"version\":1,\"entries\":{\"\xFF\":" + entry + "}}", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_hash_cache(c.text), c.entries) << c.what;
  }
}

TEST(HashCacheFile, WriterIsCompactAndReadsBack) {
  HashCacheEntries entries = {{"b\"\n", HashCacheEntry{"h2", 0, INT64_MIN, {}}},
                              {"a", HashCacheEntry{"h1", UINT64_MAX, 7, {}}},
                              {"c", HashCacheEntry{"h3", 3, 9, HashedFile{UINT64_MAX, INT64_MIN, 0x803}}}};
  const std::string text = hash_cache_text(entries);
  EXPECT_EQ(text, R"({"version":1,"entries":{"a":{"hash":"h1","fileSize":18446744073709551615,"modifiedAt":7},)"
                  R"("b\"\n":{"hash":"h2","fileSize":0,"modifiedAt":-9223372036854775808},)"
                  R"("c":{"hash":"h3","fileSize":3,"modifiedAt":9,"inode":18446744073709551615,)"
                  R"("changedNs":-9223372036854775808}}})");
  // The device number stays in memory.
  entries.at("c").file->device.reset();
  EXPECT_EQ(parse_hash_cache(text), entries);
}

// The other files in the cache's folder, by name, with their bytes.
std::map<std::string, std::string> others_beside(const fs::path& cache) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(cache.parent_path())) {
    if (entry.path() != cache) files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

// A cache file of another version, or with keys it does not know, is replaced whole by the next save. One that does
// not parse is never written over: it is set aside as "hash-cache.corrupt-<seconds>.json" as the other stores' files
// are, or, where it cannot be moved, copied under that name before the save replaces it.
TEST_F(DuplicateCheck, CacheFilesOfOtherVersionsAreReplacedAndUnparsableOnesSetAside) {
  put(glimbra_ / "a.png", "abc");
  put(glimbra_ / "b.png", "abc");
  ScannedLibrary glimbra(glimbra_);
  const auto aside_name = std::regex(R"(hash-cache\.corrupt-\d+\.json)");
  struct Case {
    std::string name;
    std::string before;
    bool set_aside;
    bool rename_refused = false;  // the file cannot be moved aside
  };
  const std::vector<Case> cases = {
      {"another version", R"({"version":2,"entries":{}})", false},
      {"a key it does not know", R"({"version":1,"entries":{},"extra":[1]})", false},
      {"not JSON", "not json", true},
      {"an entry out of range", R"({"version":1,"entries":{"a":{"hash":"h","fileSize":-1,"modifiedAt":1}}})", true},
      {"not JSON, and it cannot be moved", "not json", true, true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(cache_path().parent_path());
    fs::create_directories(cache_path().parent_path());
    write_file(cache_path(), one.before);
    {
      std::vector<testing::FileFault> faults;
      if (one.rename_refused) {
        faults.push_back(
            testing::failing(testing::FileCall::rename_no_replace, 0, EACCES, cache_path().string() + "\n"));
      }
      const platform::ScopedFileCalls refused(testing::faulty_file_calls(faults));
      cache_ = load_hash_cache(cache_path());
    }
    EXPECT_FALSE(cache_->unreadable);
    check({glimbra.library});
    const std::string after = read_file(cache_path());
    EXPECT_TRUE(after.starts_with(R"({"version":1,"entries":{")")) << after;
    EXPECT_EQ(parse_hash_cache(after)->size(), 2u);
    const auto others = others_beside(cache_path());
    if (!one.set_aside) {
      EXPECT_TRUE(others.empty());
      continue;
    }
    ASSERT_EQ(others.size(), 1u);
    EXPECT_TRUE(std::regex_match(others.begin()->first, aside_name)) << others.begin()->first;
    EXPECT_EQ(others.begin()->second, one.before);
  }
}

TEST_F(DuplicateCheck, AnUnreadableCacheIsMergedOnceItReadsAndNeverWrittenOverBefore) {
  put(glimbra_ / "a.png", "abc", 1);
  put(glimbra_ / "b.png", "abc", 2);
  ScannedLibrary glimbra(glimbra_);
  const std::string a = glimbra.id_of("a.png");
  fs::create_directories(cache_path().parent_path());
  // On disk: a stale hash for a (memory must win) and an entry of a capture that is not listed now.
  const std::string on_disk = R"({"version":1,"entries":{")" + a +
                              R"(":{"hash":"stale","fileSize":3,"modifiedAt":1},)"
                              R"("gone":{"hash":"g","fileSize":9,"modifiedAt":9}}})";
  write_file(cache_path(), on_disk);

  const std::string cache_file = cache_path().string();
  platform::FileCalls busy = platform::system_file_calls();
  busy.open = [cache_file](const char* path, int flags, mode_t mode) {
    if (cache_file == path) {
      errno = EBUSY;
      return -1;
    }
    return platform::system_file_calls().open(path, flags, mode);
  };
  {
    platform::ScopedFileCalls scoped(busy);
    cache_ = load_hash_cache(cache_path());
    EXPECT_TRUE(cache_->unreadable);
    EXPECT_EQ(check({glimbra.library}).groups.size(), 1u);
    EXPECT_EQ(read_file(cache_path()), on_disk);
    EXPECT_TRUE(cache_->changed);
  }
  // The file reads again: the next pass with nothing new to hash still saves, merged.
  EXPECT_EQ(check({glimbra.library}).stats.from_cache, 2u);
  EXPECT_FALSE(cache_->unreadable);
  EXPECT_FALSE(cache_->changed);
  const HashCacheEntries saved = parse_hash_cache(read_file(cache_path())).value();
  EXPECT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved.at(a).hash, kAbc);
  EXPECT_EQ(saved.at("gone").hash, "g");
  // Taken into memory unpruned; the pass after drops it.
  check({glimbra.library});
  EXPECT_EQ(parse_hash_cache(read_file(cache_path()))->size(), 2u);
}

TEST_F(DuplicateCheck, TheCacheIsNeverWrittenLargerThanItsReaderAccepts) {
  HashCache& cache = *cache_;
  cache.entries["a"] = HashCacheEntry{"", 1, 1, {}};
  const std::size_t frame = hash_cache_text(cache.entries).size();
  cache.entries["a"].hash.assign(kMaxStoreBytes - frame, 'h');
  cache.changed = true;
  ASSERT_FALSE(save_hash_cache(cache));
  EXPECT_EQ(fs::file_size(cache_path()), kMaxStoreBytes);

  cache.entries["b"] = HashCacheEntry{"", 1, 1, {}};
  cache.changed = true;
  EXPECT_EQ(save_hash_cache(cache), std::make_error_code(std::errc::file_too_large));
  EXPECT_TRUE(cache.changed);
  // The file stayed as it was, and the store reader takes all of it.
  const StoreRead read = read_store_file(cache_path());
  ASSERT_TRUE(std::holds_alternative<std::string>(read));
  EXPECT_EQ(std::get<std::string>(read).size(), kMaxStoreBytes);
}

// The commands over the same folders, with the events and statistics they hand on.
class DuplicatesCommands : public DuplicateCheck {
 protected:
  void TearDown() override {
    EXPECT_TRUE(wait_duplicates_threads_ended(*state_, testing::kPatience));
    DuplicateCheck::TearDown();
  }

  DuplicatesServices services() {
    return DuplicatesServices{cache_,
                              state_,
                              [this](const std::string& name, const Json& payload) {
                                std::lock_guard lock(mutex_);
                                events_.push_back(Json{{"event", name}, {"payload", payload}});
                              },
                              [this](const Json& event, uint32_t count) {
                                std::lock_guard lock(mutex_);
                                statistics_.push_back(Json{{"event", event}, {"count", count}});
                              },
                              {}};
  }

  CommandResult run(const LibraryList& libraries, bool force) {
    CommandResult result = duplicates_check(services(), libraries, force);
    EXPECT_TRUE(wait_duplicates_threads_ended(*state_, testing::kPatience));
    return result;
  }

  size_t event_count() {
    std::lock_guard lock(mutex_);
    for (const Json& event : events_) EXPECT_EQ(event, (Json{{"event", "duplicates-changed"}, {"payload", nullptr}}));
    return events_.size();
  }
  std::vector<Json> statistics() {
    std::lock_guard lock(mutex_);
    return statistics_;
  }

  static Json checked(const char* trigger, const char* found) {
    return Json{{"event", {{"name", "duplicates_checked"}, {"props", {{"trigger", trigger}, {"found", found}}}}},
                {"count", 1}};
  }

  std::mutex mutex_;
  std::vector<Json> events_, statistics_;
};

TEST_F(DuplicatesCommands, NoLibraryOpen) {
  EXPECT_EQ(duplicates_check(services(), {nullptr}, true).error, "The library is not open.");
  EXPECT_EQ(event_count(), 0u);
  EXPECT_EQ(state_->threads, 0u);
  const Json reply = duplicates_state(*state_).value;
  EXPECT_EQ(reply, Json::parse(R"({"groups":[],"isChecking":false,"hasChecked":false,"stats":{"captures":0,
      "candidates":0,"hashed":0,"fromCache":0,"onlineOnly":0,"unreadable":0,"millis":0}})"));
}

TEST_F(DuplicatesCommands, ACurrentResultStartsNothingUnlessForced) {
  put(glimbra_ / "a.png", "abc", 1);
  put(glimbra_ / "b.png", "abc", 2);
  ScannedLibrary glimbra(glimbra_);
  EXPECT_TRUE(run({glimbra.library}, false).ok);
  EXPECT_EQ(event_count(), 2u);
  EXPECT_EQ(statistics(), std::vector<Json>{checked("auto", "1-5")});
  const Json reply = duplicates_state(*state_).value;
  EXPECT_EQ(reply["groups"][0]["members"][0],
            (Json{{"id", glimbra.id_of("a.png")}, {"fileSize", 3}, {"modifiedAt", (1577836800 + 1) * int64_t{1000}}}));
  EXPECT_EQ(reply["groups"][0]["hash"], kAbc);
  EXPECT_EQ(reply["stats"]["hashed"], 2);

  EXPECT_TRUE(run({glimbra.library}, false).ok);
  EXPECT_EQ(event_count(), 2u);

  CaptureReads reads(glimbra_);
  EXPECT_TRUE(run({glimbra.library}, true).ok);
  EXPECT_EQ(event_count(), 4u);
  EXPECT_EQ(reads.bytes(), 0u);
  EXPECT_EQ(statistics(), (std::vector<Json>{checked("auto", "1-5"), checked("manual", "1-5")}));

  // A library that joins the list changes the key.
  ScannedLibrary shots(shots_);
  EXPECT_TRUE(run({glimbra.library, shots.library}, false).ok);
  EXPECT_EQ(event_count(), 6u);
}

TEST_F(DuplicatesCommands, ALibraryOpenedAgainForTheSameFolderIsCheckedAgain) {
  put(glimbra_ / "a.png", "abc", 1);
  put(glimbra_ / "b.png", "abc", 2);
  {
    ScannedLibrary first(glimbra_);
    run({first.library}, false);
    EXPECT_EQ(library::library_revision(*first.library), 1u);
  }
  fs::remove(glimbra_ / "b.png");
  ScannedLibrary reopened(glimbra_);
  ASSERT_EQ(library::library_revision(*reopened.library), 1u);
  run({reopened.library}, false);
  EXPECT_EQ(event_count(), 4u);
  EXPECT_TRUE(duplicate_groups_snapshot(*state_).groups.empty());
}

TEST_F(DuplicatesCommands, ARequestDuringACheckRunsOneMorePassOnlyWhenTheLibrariesChanged) {
  for (const bool change : {false, true}) {
    SCOPED_TRACE(change ? "library changed" : "library unchanged");
    fs::remove_all(glimbra_);
    put(glimbra_ / "a.png", "abc", 1);
    put(glimbra_ / "b.png", "abc", 2);
    cache_ = load_hash_cache(root / ("cache-" + std::to_string(change) + ".json"));
    state_ = std::make_shared<DuplicatesState>();
    events_.clear();
    statistics_.clear();
    ScannedLibrary glimbra(glimbra_);

    CaptureReads reads(glimbra_, /*hold_first=*/true);
    EXPECT_TRUE(duplicates_check(services(), {glimbra.library}, false).ok);
    reads.wait_until_held();
    EXPECT_EQ(event_count(), 1u);
    EXPECT_TRUE(duplicate_groups_snapshot(*state_).is_checking);
    if (change) {
      put(glimbra_ / "c.png", "abc", 3);
      glimbra.rescan();
    }
    // Forced, but it only asks the running check for another pass.
    EXPECT_TRUE(duplicates_check(services(), {glimbra.library}, true).ok);
    EXPECT_EQ(event_count(), 1u);
    reads.release();
    ASSERT_TRUE(wait_duplicates_threads_ended(*state_, testing::kPatience));

    const DuplicatesSnapshot result = duplicate_groups_snapshot(*state_);
    EXPECT_EQ(event_count(), change ? 3u : 2u);
    EXPECT_EQ(result.groups.at(0).members.size(), change ? 3u : 2u);
    EXPECT_FALSE(result.is_checking);
    EXPECT_EQ(statistics(), std::vector<Json>{checked("auto", "1-5")});
  }
}

TEST_F(DuplicatesCommands, ACheckWithoutAResultRecordsNoStatistics) {
  ScannedLibrary unscanned(glimbra_, false);
  EXPECT_TRUE(run({unscanned.library}, true).ok);
  EXPECT_EQ(event_count(), 2u);
  EXPECT_TRUE(statistics().empty());
}

TEST(DuplicatesStatistics, FoundBuckets) {
  const std::vector<std::pair<size_t, std::string>> cases = {{0, "0"},    {1, "1-5"},   {5, "1-5"},
                                                             {6, "6-20"}, {20, "6-20"}, {21, "21+"}};
  for (const auto& [groups, bucket] : cases) EXPECT_EQ(found_bucket(groups), bucket) << groups;
}

}  // namespace
}  // namespace glimbra::duplicates
