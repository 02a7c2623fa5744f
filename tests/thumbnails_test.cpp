// The thumb scheme, the job stack and its workers, the cache files and their housekeeping.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_calls.h"
#include "support/file_faults.h"
#include "support/image_fixtures.h"
#include "support/wait.h"
#include "thumbnails/cache_files.h"
#include "thumbnails/job_queue.h"
#include "thumbnails/prune.h"
#include "thumbnails/render.h"
#include "thumbnails/scheme.h"

namespace glimbra::thumbnails {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::ready_in_time;
using testing::TempFolder;

// Reads the whole file as bytes. A file that cannot be opened reads as an empty string, so a
// missing cache file compares unequal to any rendered body.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the bytes, then sets the modification time. The prune tests use this to place each file
// before or after their cutoffs.
void touch(const fs::path& path, const std::string& bytes, fs::file_time_type written) {
  testing::write_file(path, bytes);
  fs::last_write_time(path, written);
}

// Sorted so that ElementsAre can compare in a fixed order. Throws if the folder does not exist,
// because the iterator is built without an error_code.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The table shows how a request is parsed. The first size= wins and must match exactly, case
// included; anything else falls back to grid. Only cached=1 sets cached-only. Leading slashes are
// dropped from the id but a trailing one is kept. Percent escapes stay undecoded.
TEST(ThumbScheme, ReadsIdSizeAndCachedOnly) {
  struct Case {
    std::string path, query, id;
    ThumbnailSize size;
    bool cached_only;
  };
  const auto grid = ThumbnailSize::grid, inspector = ThumbnailSize::inspector;
  const std::vector<Case> cases = {
      {"abc", "v=1-2&size=inspector", "abc", inspector, false},
      {"abc", "v=1-2&size=grid", "abc", grid, false},
      {"abc", "size=grid&size=inspector", "abc", grid, false},
      {"abc", "size=inspector&size=grid", "abc", inspector, false},
      {"abc", "v=1-2&size=INSPECTOR", "abc", grid, false},
      {"abc", "size=", "abc", grid, false},
      {"abc", "size=inspectorx", "abc", grid, false},
      {"abc", "sizes=inspector", "abc", grid, false},
      {"abc", "", "abc", grid, false},
      {"abc", "v=1-2&size=grid&cached=1", "abc", grid, true},
      {"abc", "cached=1&size=inspector", "abc", inspector, true},
      {"abc", "v=1&cached=true", "abc", grid, false},
      {"abc", "cached=10", "abc", grid, false},
      {"//abc", "size=grid", "abc", grid, false},
      {"abc/", "size=grid", "abc/", grid, false},
      {"a%20b", "", "a%20b", grid, false},
      {"", "", "", grid, false},
  };
  for (const Case& c : cases) {
    // Each case is named in a failure, so one bad row does not hide the others.
    SCOPED_TRACE(c.path + "?" + c.query);
    const ThumbRequest r = parse_thumb_request(c.path, c.query);
    EXPECT_EQ(r.id, c.id);
    EXPECT_EQ(r.size, c.size);
    EXPECT_EQ(r.cached_only, c.cached_only);
  }
}

// Turns the handler's callback into a future. The responder captures this, so an Answer must stay
// where it is until it has been answered.
struct Answer {
  std::promise<SchemeResponse> promise;
  std::future<SchemeResponse> future = promise.get_future();
  SchemeResponder responder() {
    return [this](SchemeResponse r) { promise.set_value(std::move(r)); };
  }
  SchemeResponse get() {
    // A bounded wait: a request that is never answered becomes a test failure and an empty
    // response, instead of a hang.
    if (!ready_in_time(future)) {
      ADD_FAILURE() << "the request was never answered";
      return {};
    }
    return future.get();
  }
};

TEST(ThumbScheme, UnknownCaptureIsAnsweredAtOnceWithoutAJob) {
  TempFolder dir;
  auto state = std::make_shared<ThumbnailState>(dir.path() / "Thumbnails");
  fs::create_directories(state->cache_folder);
  // A stored file for this id is not served: the answer is a bare 404 as soon as the lookup
  // misses.
  testing::write_file(state->cache_folder / "gone-1-2-grid", "\xFF\xD8 old \xFF\xD9");
  ThumbnailQueue queue;  // no workers: a job would stay on the stack
  std::vector<std::string> asked;
  const CaptureLookup lookup = [&](const std::string& id) -> std::optional<ThumbnailTarget> {
    asked.push_back(id);
    return std::nullopt;
  };
  // "//gone" reaches the lookup as "gone", but "gone/" keeps its slash, as the expected list of
  // asked ids shows.
  for (const std::string path : {"gone", "//gone", "gone/"}) {
    Answer answer;
    thumb_protocol_handler({"GET", path, "v=1-2&size=grid", "main"}, answer.responder(), lookup, state, queue);
    // Ready with a zero wait means the answer came during the handler call itself. The queue has
    // no workers, so a queued job could never have answered.
    ASSERT_EQ(answer.future.wait_for(0s), std::future_status::ready) << path;
    const SchemeResponse r = answer.get();
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(r.headers.empty());
    EXPECT_TRUE(r.body.empty());
  }
  EXPECT_THAT(asked, ::testing::ElementsAre("gone", "gone", "gone/"));
  EXPECT_EQ(pending_thumbnail_jobs(queue), 0u);
}

TEST(ThumbnailWorkers, CountFollowsProcessors) {
  // At least 2, then the processor count minus 2, capped at 6. For example, 7 processors give 5
  // workers and 64 give 6.
  const std::vector<std::pair<unsigned, unsigned>> table = {{0, 2}, {1, 2}, {2, 2}, {4, 2},  {5, 3},
                                                            {6, 4}, {7, 5}, {8, 6}, {12, 6}, {64, 6}};
  for (auto [processors, workers] : table) EXPECT_EQ(thumbnail_worker_count(processors), workers) << processors;
}

TEST(ThumbnailWorkers, RunNewestFirstWhileAWorkerIsHeld) {
  // With one worker, the first job holds it until release is set, so the next three jobs pile up
  // on the stack.
  auto queue = start_thumbnail_workers(1);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<std::string> holding;
  push_thumbnail_job(*queue, [&holding, released] {
    // The worker thread's name, read from procfs, shows that workers are named by their index.
    holding.set_value(read_file("/proc/thread-self/comm"));
    released.wait();
  });
  auto held = holding.get_future();
  ASSERT_TRUE(ready_in_time(held));
  EXPECT_EQ(held.get(), "thumbnails-0\n");
  std::mutex m;
  std::vector<char> order;
  std::promise<void> all_done;
  for (char name : {'A', 'B', 'C'}) {
    push_thumbnail_job(*queue, [&, name] {
      bool last = false;
      {
        std::lock_guard lock(m);
        order.push_back(name);
        last = order.size() == 3;
      }
      // Signalled only after the lock is released: the test's mutex goes away as soon as it wakes.
      if (last) all_done.set_value();
    });
  }
  // All three are still waiting because the only worker is held.
  EXPECT_EQ(pending_thumbnail_jobs(*queue), 3u);
  release.set_value();
  ASSERT_TRUE(ready_in_time(all_done.get_future()));
  // The stack runs the newest job first: C was pushed last and runs first.
  EXPECT_THAT(order, ::testing::ElementsAre('C', 'B', 'A'));
}

TEST(ThumbnailWorkers, AThrowingJobDoesNotEndTheWorker) {
  auto queue = start_thumbnail_workers(1);
  // If the exception ended the worker, the next job would never run and ready_in_time would fail.
  push_thumbnail_job(*queue, [] { throw std::runtime_error("boom"); });
  std::promise<void> ran;
  push_thumbnail_job(*queue, [&] { ran.set_value(); });
  EXPECT_TRUE(ready_in_time(ran.get_future()));
}

// A library folder with one PNG capture, a cache folder beside it, and the handler wired to both.
struct Fixture {
  TempFolder dir;
  // Members are initialised in order, so dir exists before library and state take paths inside it.
  fs::path library = dir.path() / "Glimbra";
  std::shared_ptr<ThumbnailState> state = std::make_shared<ThumbnailState>(dir.path() / "cache" / "Thumbnails");
  std::shared_ptr<ThumbnailQueue> queue = start_thumbnail_workers(2);
  ThumbnailSource capture;

  Fixture() {
    fs::create_directories(library);
    // modified_at starts at 1700000000000 and write_capture raises it at once to 1700000001000.
    // file_size is filled in from the written PNG.
    capture = {"c1", library / "shot.png", "png", 1700000000000, 0, false};
    write_capture(800, 600);
  }

  void write_capture(uint32_t w, uint32_t h) {
    testing::write_file(capture.path,
                        testing::make_png(testing::painted_image(
                            w, h, 3, 8, [](uint32_t, uint32_t, uint16_t* s) { s[0] = 10, s[1] = 120, s[2] = 240; })));
    capture.file_size = fs::file_size(capture.path);
    // Each rewrite gets a new modified_at. The cache name changes with it even when the byte size
    // comes out the same.
    capture.modified_at += 1000;
  }

  // The lookup knows only the current id, so a variant such as an offline copy can be passed in as
  // as.
  SchemeResponse request(const std::string& query, const std::optional<ThumbnailSource>& as = std::nullopt) {
    const ThumbnailSource current = as.value_or(capture);
    const CaptureLookup lookup = [&](const std::string& id) -> std::optional<ThumbnailTarget> {
      if (id != current.id) return std::nullopt;
      return ThumbnailTarget{current, library};
    };
    Answer answer;
    thumb_protocol_handler({"GET", current.id, query, "main"}, answer.responder(), lookup, state, *queue);
    return answer.get();
  }

  // Built from the fixture's current capture, so after write_capture it names the new version's
  // file.
  fs::path cache_file(ThumbnailSize size) const { return state->cache_folder / thumbnail_cache_name(capture, size); }
};

// The value of the first header with this exact name, or an empty string when there is none.
std::string header(const SchemeResponse& r, const std::string& name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return {};
}

TEST(ThumbScheme, RendersStoresAndServesFromTheCache) {
  Fixture f;
  // A cached-only miss does not even create the cache folder.
  EXPECT_EQ(f.request("v=1-2&size=grid&cached=1").status, 404) << "cached-only never renders";
  EXPECT_FALSE(fs::exists(f.state->cache_folder));

  // The name comes from the capture's modification time and size, so the v value has no effect.
  const SchemeResponse made = f.request("v=0-0&size=grid");  // a stale v does not matter
  ASSERT_EQ(made.status, 200);
  EXPECT_EQ(header(made, "Content-Type"), "image/jpeg");
  EXPECT_EQ(header(made, "Cache-Control"), "max-age=31536000, immutable");
  EXPECT_EQ(made.headers.size(), 2u);
  EXPECT_EQ(read_file(f.cache_file(ThumbnailSize::grid)), made.body);
  // For example, c1-1700000001000-<bytes>-grid: the id, modification time, file size and size
  // name, joined by dashes.
  EXPECT_EQ(f.cache_file(ThumbnailSize::grid).filename().string(),
            "c1-" + std::to_string(f.capture.modified_at) + "-" + std::to_string(f.capture.file_size) + "-grid");

  // The stored file answers, even for a capture that is now online only.
  testing::write_file(f.cache_file(ThumbnailSize::grid), read_file(f.cache_file(ThumbnailSize::grid)));
  // An offline capture is still served from a stored file of its name.
  ThumbnailSource offline = f.capture;
  offline.is_offline = true;
  EXPECT_EQ(f.request("size=grid", offline).body, made.body);
  EXPECT_EQ(f.request("size=grid&cached=1").body, made.body);
  // Nothing is stored for inspector and the capture is offline, so the answer is 404.
  EXPECT_EQ(f.request("size=inspector", offline).status, 404) << "online only, nothing stored";
}

TEST(ThumbScheme, ANewVersionReplacesOnlyOlderFilesOfItsSize) {
  Fixture f;
  ASSERT_EQ(f.request("size=grid").status, 200);
  ASSERT_EQ(f.request("size=inspector").status, 200);
  const fs::path old_grid = f.cache_file(ThumbnailSize::grid);
  const fs::path old_inspector = f.cache_file(ThumbnailSize::inspector);
  // A temporary of this capture and a file of id c10 both start with c1. Neither may be taken for
  // an older version of c1's grid file.
  testing::write_file(f.state->cache_folder / "c1-5-5-grid.1-1.tmp", "partial");
  testing::write_file(f.state->cache_folder / "c10-5-5-grid", "another capture");
  // A new size and time give a new cache name for the same id.
  f.write_capture(700, 500);
  ASSERT_EQ(f.request("size=grid").status, 200);
  EXPECT_FALSE(fs::exists(old_grid));
  EXPECT_TRUE(fs::exists(f.cache_file(ThumbnailSize::grid)));
  // Only files of the stored size are replaced, so the old inspector file stays.
  EXPECT_TRUE(fs::exists(old_inspector));
  EXPECT_TRUE(fs::exists(f.state->cache_folder / "c1-5-5-grid.1-1.tmp"));
  EXPECT_TRUE(fs::exists(f.state->cache_folder / "c10-5-5-grid"));
}

TEST(ThumbScheme, BrokenCacheFilesAreMisses) {
  Fixture f;
  const SchemeResponse made = f.request("size=grid");
  ASSERT_EQ(made.status, 200);
  // Three broken contents: an empty file, the first half of a real thumbnail, and text that is no
  // image.
  for (const std::string& broken : {std::string(), made.body.substr(0, made.body.size() / 2), std::string("hello")}) {
    testing::write_file(f.cache_file(ThumbnailSize::grid), broken);
    // A broken file counts as a miss for cached-only. A normal request renders again and
    // overwrites it.
    EXPECT_EQ(f.request("size=grid&cached=1").status, 404);
    EXPECT_EQ(f.request("size=grid").body, made.body) << "rendered again";
    EXPECT_EQ(read_file(f.cache_file(ThumbnailSize::grid)), made.body) << "and stored again";
  }
}

TEST(ThumbScheme, NoThumbnailWhenTheCacheCannotBeUsed) {
  Fixture f;
  // A cache folder inside the library would be scanned as part of it.
  auto inside = std::make_shared<ThumbnailState>(f.library / "sub" / "Thumbnails");
  // The cache folder lies inside the library, so no thumbnail is made. The second call adds a
  // trailing separator to the library path and must be refused the same way.
  EXPECT_FALSE(render_thumbnail(*inside, f.capture, f.library, ThumbnailSize::grid).has_value());
  EXPECT_FALSE(render_thumbnail(*inside, f.capture, f.library / "", ThumbnailSize::grid).has_value());
  // A cache folder that cannot be created: the image is made but dropped.
  testing::write_file(f.dir.path() / "cache", "a file where the folder should be");
  EXPECT_EQ(f.request("size=grid").status, 404);
}

TEST(ThumbScheme, AFailedStoreStillAnswersWithTheImage) {
  Fixture f;
  // A folder in the way of the cache name makes the rename fail.
  fs::create_directories(f.cache_file(ThumbnailSize::grid) / "in the way");
  const SchemeResponse r = f.request("size=grid");
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.body.empty());
  // Only the obstructing folder remains afterwards.
  EXPECT_THAT(names_in(f.state->cache_folder),
              ::testing::ElementsAre(f.cache_file(ThumbnailSize::grid).filename().string()))
      << "no temporary file is left behind";
}

// A thumbnail takes its name only once its bytes are on the disk: a store whose write or flush fails leaves nothing
// in the cache (a crash at that point could have left a cut-off file under the name), and the answer still carries
// the image.
TEST(ThumbScheme, AStoreThatCannotReachTheDiskLeavesNothingBehind) {
  // The first write fails with ENOSPC, or the first fsync fails with EIO, each matched by
  // "Thumbnails".
  for (const testing::FileFault& fault : {testing::failing(testing::FileCall::write, 1, ENOSPC, "Thumbnails"),
                                          testing::failing(testing::FileCall::fsync, 1, EIO, "Thumbnails")}) {
    SCOPED_TRACE(fault.error);
    // Each fault gets a fresh fixture, so the first round leaves no file that the second would
    // find.
    Fixture f;
    SchemeResponse r;
    {
      // The faulty file calls last only for the request; creating and destroying the fixture use
      // the normal calls.
      platform::ScopedFileCalls calls(testing::faulty_file_calls({fault}));
      r = f.request("size=grid");
    }
    EXPECT_EQ(r.status, 200);
    EXPECT_FALSE(r.body.empty());
    // Neither a temporary nor a final file may be left.
    EXPECT_THAT(names_in(f.state->cache_folder), ::testing::IsEmpty());
  }
}

TEST(ThumbScheme, ConcurrentStoresOfOneNameLeaveOneCompleteFile) {
  Fixture f;
  f.write_capture(1600, 1200);
  std::vector<std::future<SchemeResponse>> answers;
  answers.reserve(6);
  // Six requests for one name at the same time, served by the fixture's two workers.
  for (int i = 0; i < 6; ++i) answers.push_back(std::async(std::launch::async, [&] { return f.request("size=grid"); }));
  std::string first;
  for (auto& a : answers) {
    const SchemeResponse r = a.get();
    ASSERT_EQ(r.status, 200);
    if (first.empty()) first = r.body;
    // Every request gets the same bytes as the first.
    EXPECT_EQ(r.body, first);
  }
  // One complete file under the name, with no temporaries left over.
  EXPECT_THAT(names_in(f.state->cache_folder),
              ::testing::ElementsAre(f.cache_file(ThumbnailSize::grid).filename().string()));
}

TEST(ThumbnailCache, SizeCountsFilesOnlyAndIsRememberedUntilAChange) {
  TempFolder dir;
  ThumbnailState state(dir.path() / "Thumbnails");
  // A missing folder measures 0, and that result is not kept.
  EXPECT_EQ(thumbnail_cache_size(state), 0u);
  EXPECT_FALSE(state.cached_size.has_value()) << "a folder that cannot be listed is not remembered";
  fs::create_directories(state.cache_folder / "sub");
  testing::write_file(state.cache_folder / "sub" / "inner", std::string(1000, 'x'));
  testing::write_file(state.cache_folder / "a-1-2-grid", std::string(100, 'x'));
  testing::write_file(state.cache_folder / "b.tmp", std::string(10, 'x'));
  fs::create_symlink(dir.path() / "elsewhere", state.cache_folder / "link");
  // 110 is 100 plus 10. The 1000 bytes inside sub and the symlink are not counted.
  EXPECT_EQ(thumbnail_cache_size(state), 110u);
  testing::write_file(state.cache_folder / "c-1-2-grid", std::string(5, 'x'));
  // Still 110: the remembered size is returned until invalidated, so the new 5 bytes are not seen
  // yet.
  EXPECT_EQ(thumbnail_cache_size(state), 110u);
  invalidate_thumbnail_cache_size(state);
  // 110 plus 5.
  EXPECT_EQ(thumbnail_cache_size(state), 115u);

  EXPECT_EQ(clear_thumbnail_cache(state), 0u);
  // Clearing removes only top-level files. The symlink and the subfolder with its contents stay.
  EXPECT_THAT(names_in(state.cache_folder), ::testing::ElementsAre("link", "sub"));
  EXPECT_TRUE(fs::exists(state.cache_folder / "sub" / "inner"));

  ThumbnailState missing(dir.path() / "nowhere");
  // Clearing a folder that does not exist returns 0 without throwing.
  EXPECT_EQ(clear_thumbnail_cache(missing), 0u);
}

TEST(ThumbnailCache, PruneKeepsLiveFilesRecentTemporariesAndNewerStores) {
  TempFolder dir;
  ThumbnailState state(dir.path() / "Thumbnails");
  fs::create_directories(state.cache_folder / "sub");
  const auto now = fs::file_time_type::clock::now();
  const auto long_ago = now - 1h;
  // A negative modification time gives a double dash in the name, as in live--5-42-grid.
  const ThumbnailSource live{"live", {}, "png", -5, 42, false};
  touch(state.cache_folder / "live--5-42-grid", "x", long_ago);
  touch(state.cache_folder / "live--5-42-inspector", "x", long_ago);
  touch(state.cache_folder / "live-4-42-grid", "old version", long_ago);
  touch(state.cache_folder / "gone-1-1-grid", "gone", long_ago);
  // A temporary 59 s old is kept; one 61 s old is removed.
  touch(state.cache_folder / "recent.tmp", "x", now - 59s);
  touch(state.cache_folder / "stale.tmp", "x", now - 61s);
  // Files dated in the future are removed, temporaries and named files alike.
  touch(state.cache_folder / "future.tmp", "x", now + 1h);
  touch(state.cache_folder / "future-1-1-grid", "x", now + 1h);
  // Newer than the listing time passed to prune (now minus 40 s), so it is kept even though no
  // live capture names it.
  touch(state.cache_folder / "new-1-1-grid", "stored after the list was taken", now - 30s);
  // Set so the test can see that prune drops the remembered size.
  state.cached_size = 1;

  prune_thumbnail_cache(state, {live}, now - 40s);
  EXPECT_FALSE(state.cached_size.has_value());
  // Both live files stay. The older live version, the gone capture, the stale and future files all
  // go.
  EXPECT_THAT(names_in(state.cache_folder),
              ::testing::ElementsAre("live--5-42-grid", "live--5-42-inspector", "new-1-1-grid", "recent.tmp", "sub"));

  ThumbnailState missing(dir.path() / "nowhere");
  // Pruning a missing folder must not throw.
  prune_thumbnail_cache(missing, {live}, now);
}

TEST(ThumbnailCache, NamesAreIndexedByTheCaptureIdTheyWereMadeFor) {
  // The last three dash-separated fields are the time (which may be negative), the file size and
  // the size name. The rest is the id, dashes included, as with f-1-2-3-4. Temporaries, too few
  // fields, an empty id and a non-numeric field give no id.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"p0123456789abcdef-1700000000000-2048-grid", "p0123456789abcdef"},
      {"c1--5-42-inspector", "c1"},
      {"f-1-2-3-4-1-2-grid", "f-1-2-3-4"},
      {"c1-5-5-grid.1-1.tmp", std::nullopt},
      {"c1-5-grid", std::nullopt},
      {"-5-5-grid", std::nullopt},
      {"c1-x-5-grid", std::nullopt},
      {"grid", std::nullopt},
  };
  for (const auto& [name, id] : cases) {
    const auto found = cache_name_id(name);
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, id) << name;
  }
}

// Storing a thumbnail removes its capture's older files by the index alone: those an earlier run left, found by
// the one listing at start, and those stored since; the prune and the clear keep the index current.
TEST(ThumbnailCache, AStoreRemovesOlderVersionsKnownToTheIndex) {
  TempFolder dir;
  ThumbnailState state(dir.path() / "Thumbnails");
  fs::create_directories(state.cache_folder);
  const auto long_ago = fs::file_time_type::clock::now() - 1h;
  // Files from an earlier run, backdated an hour. They are found only by the single listing in
  // index_thumbnail_cache.
  for (const char* name : {"c1-1-1-grid", "c1--7-3-grid", "c1-1-1-inspector", "c10-5-5-grid", "c1-5-5-grid.1-1.tmp"}) {
    touch(state.cache_folder / name, "earlier run", long_ago);
  }
  index_thumbnail_cache(state);

  // Both older grid files of c1 go. The inspector file, the temporary and c10's file stay.
  ASSERT_TRUE(store_thumbnail(state, {"c1", {}, "png", 9, 9, false}, ThumbnailSize::grid, "new"));
  EXPECT_THAT(names_in(state.cache_folder),
              ::testing::ElementsAre("c1-1-1-inspector", "c1-5-5-grid.1-1.tmp", "c1-9-9-grid", "c10-5-5-grid"));
  // c1-9-9-grid goes too; it became known to the index when the first store recorded it.
  ASSERT_TRUE(store_thumbnail(state, {"c1", {}, "png", 10, 9, false}, ThumbnailSize::grid, "newer"));
  EXPECT_THAT(names_in(state.cache_folder),
              ::testing::ElementsAre("c1-1-1-inspector", "c1-10-9-grid", "c1-5-5-grid.1-1.tmp", "c10-5-5-grid"));

  // Backdated, so prune cannot keep it as a store made after the listing.
  touch(state.cache_folder / "c1-10-9-grid", "newer", long_ago);
  // Only c10 is live, so every c1 file goes, inspector and temporary included, and c1 leaves the
  // index.
  prune_thumbnail_cache(state, {{"c10", {}, "png", 5, 5, false}}, fs::file_time_type::clock::now());
  EXPECT_THAT(names_in(state.cache_folder), ::testing::ElementsAre("c10-5-5-grid"));
  EXPECT_EQ(state.names_by_id.count("c1"), 0u);

  clear_thumbnail_cache(state);
  EXPECT_TRUE(state.names_by_id.empty());
  // The clear also removed c10-5-5-grid from the disk, so only the new file is left.
  ASSERT_TRUE(store_thumbnail(state, {"c10", {}, "png", 6, 5, false}, ThumbnailSize::grid, "after the clear"));
  EXPECT_THAT(names_in(state.cache_folder), ::testing::ElementsAre("c10-6-5-grid"));
}

TEST(ThumbnailCache, PruneSchedulingQueuesOneJobThatReadsTheLibrariesWhenItRuns) {
  TempFolder dir;
  auto state = std::make_shared<ThumbnailState>(dir.path() / "Thumbnails");
  fs::create_directories(state->cache_folder);
  touch(state->cache_folder / "a-1-1-grid", "x", fs::file_time_type::clock::now() - 1h);
  touch(state->cache_folder / "b-1-1-grid", "x", fs::file_time_type::clock::now() - 1h);
  ThumbnailQueue queue;
  // Shared between calls; it is true while a prune is queued and not yet run.
  auto pending = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> enabled{false};
  std::optional<std::vector<ThumbnailSource>> libraries = std::vector<ThumbnailSource>{{"a", {}, "png", 1, 1, false}};
  // Read on each call, so the job sees the libraries as they are when it runs.
  const LiveCaptures live = [&] { return libraries; };

  schedule_thumbnail_prune(queue, state, pending, enabled, live);
  // Nothing is queued while pruning is disabled.
  EXPECT_EQ(pending_thumbnail_jobs(queue), 0u) << "not enabled yet";
  enabled = true;
  libraries.reset();
  schedule_thumbnail_prune(queue, state, pending, enabled, live);
  // A library that is not ready (nullopt) means no prune is queued.
  EXPECT_EQ(pending_thumbnail_jobs(queue), 0u) << "a library is not ready";
  libraries = std::vector<ThumbnailSource>{{"a", {}, "png", 1, 1, false}};
  schedule_thumbnail_prune(queue, state, pending, enabled, live);
  schedule_thumbnail_prune(queue, state, pending, enabled, live);
  // The second call finds the pending flag set and queues nothing.
  ASSERT_EQ(pending_thumbnail_jobs(queue), 1u) << "one prune at a time";
  EXPECT_TRUE(pending->load());

  // A capture that appears between queuing and running keeps its thumbnail.
  libraries->push_back({"b", {}, "png", 1, 1, false});
  // The queue has no workers, so the test runs the job itself.
  ThumbnailJob job = std::move(queue.stack.back());
  queue.stack.pop_back();
  job();
  // Running the job clears the flag, so the next schedule call can queue again.
  EXPECT_FALSE(pending->load());
  // b was added after queuing, yet its file stays, because the job reads the libraries only when
  // it runs.
  EXPECT_THAT(names_in(state->cache_folder), ::testing::ElementsAre("a-1-1-grid", "b-1-1-grid"));

  libraries->pop_back();
  schedule_thumbnail_prune(queue, state, pending, enabled, live);
  ASSERT_EQ(pending_thumbnail_jobs(queue), 1u);
  // With b gone from the libraries, this prune removes b's hour-old file.
  queue.stack.back()();
  EXPECT_THAT(names_in(state->cache_folder), ::testing::ElementsAre("a-1-1-grid"));
}

}  // namespace
}  // namespace glimbra::thumbnails
