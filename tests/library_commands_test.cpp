// The Glimbra folder's library commands and its event sink, in process: the events of open, rescan and
// close in order, the statistics the sink hands over, an unavailable folder, the commands' refusals, and
// records following a file that another program saved anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <variant>

#include "metadata/metadata_file.h"
#include "program/app_state.h"
#include "program/capture_lookup.h"
#include "program/library_prune.h"
#include "program/library_sinks.h"
#include "program/mount_changes.h"
#include "settings/settings_file.h"
#include "support/app_fixture.h"
#include "support/capture_fixtures.h"
#include "support/capture_records.h"
#include "support/scoped_mounts.h"
#include "thumbnails/cache_files.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FolderStatus;
using testing::call_command;

using Events = std::vector<std::pair<std::string, Json>>;

class LibraryCommandsTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    glimbra_ = root / "Glimbra";
    fs::create_directories(glimbra_ / "Trip");
    testing::write_file((glimbra_ / "a.png").string(), testing::png_file(4, 3));
    testing::write_file((glimbra_ / "Trip" / "b.png").string(), testing::png_file(2, 2));
  }

  CommandResult call(const std::string& name) { return call_command(*app_, name, Json::object()); }

  void save_glimbra_folder(const fs::path& folder) {
    Settings settings;
    settings.glimbra_folder = folder.string();
    save(settings);
  }

  // The events sent since the last call, once `count` have arrived.
  Events take_events(size_t count) {
    EXPECT_TRUE(testing::wait_until([&] { return app_->events().size() >= seen_ + count; }));
    Events all = app_->events();
    Events fresh(all.begin() + static_cast<long>(seen_), all.end());
    seen_ = all.size();
    return fresh;
  }

  // Runs one pass (a plain request, as the watcher or the focus handler makes) and waits for its end.
  void rescan_and_wait(bool by_user) {
    auto open = managed_library(state());
    ASSERT_TRUE(open);
    const uint64_t done = library::library_scans_completed(open->library());
    if (by_user) {
      ASSERT_TRUE(call("library_rescan").ok);
    } else {
      library::request_rescan(open->library(), false);
    }
    ASSERT_TRUE(library::wait_for_scans(open->library(), done + 1, testing::kPatience));
  }

  // What the mount watch does after a change of the mount table, and the pass that follows.
  void mounts_changed_and_wait() {
    auto open = managed_library(state());
    ASSERT_TRUE(open);
    const uint64_t done = library::library_scans_completed(open->library());
    on_mounts_changed(*app_, state());
    ASSERT_TRUE(library::wait_for_scans(open->library(), done + 1, testing::kPatience));
  }

  void open_and_wait_first_pass() {
    save_glimbra_folder(glimbra_);
    ASSERT_TRUE(call("library_open").ok);
    ASSERT_TRUE(library::wait_for_scans(managed_library(state())->library(), 1, testing::kPatience));
  }

  fs::path glimbra_;
  size_t seen_ = 0;
};

const Events kFirstPass = {{"library-scanning", true}, {"library-scanning", false}, {"library-changed", 1}};
const Events kQuietPass = {{"library-scanning", true}, {"library-scanning", false}};

TEST_F(LibraryCommandsTest, OpenSnapshotRescanCloseInOrder) {
  save_glimbra_folder(glimbra_);
  ASSERT_EQ(call("library_open").value, nullptr);
  EXPECT_EQ(take_events(3), kFirstPass);

  CommandResult snapshot = call("library_snapshot");
  ASSERT_TRUE(snapshot.ok) << snapshot.error;
  EXPECT_EQ(snapshot.value["revision"], 1);
  EXPECT_EQ(snapshot.value["rootPath"], glimbra_.string());
  EXPECT_TRUE(snapshot.value["freeBytes"].is_number_unsigned());
  const Json& result = snapshot.value["result"];
  ASSERT_EQ(result["captures"].size(), 2u);
  ASSERT_EQ(result["projects"].size(), 1u);
  EXPECT_EQ(result["projects"][0]["name"], "Trip");
  EXPECT_EQ(result["projects"][0]["captureCount"], 1);
  std::vector<std::string> keys;
  for (const auto& [key, value] : snapshot.value.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"revision", "result", "freeBytes", "rootPath", "rootFriendlyPath"}));

  // A full rescan of an unchanged folder publishes nothing new.
  rescan_and_wait(true);
  EXPECT_EQ(take_events(2), kQuietPass);

  // A new file makes the next pass publish revision 2.
  testing::write_file((glimbra_ / "c.png").string(), testing::png_file(1, 1));
  rescan_and_wait(false);
  Events events = take_events(3);
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.back(), (std::pair<std::string, Json>{"library-changed", 2}));

  CommandResult status = call("library_status");
  EXPECT_EQ(status.value["isOpen"], true);
  EXPECT_EQ(status.value["captureCount"], 3);
  EXPECT_EQ(status.value["projectCount"], 1);
  EXPECT_TRUE(status.value["lastScannedAt"].is_number_integer());

  EXPECT_EQ(call("library_close").value, nullptr);
  EXPECT_EQ(call("library_status").value["isOpen"], false);
  EXPECT_EQ(call("library_rescan").error, "The library is not open.");
}

TEST_F(LibraryCommandsTest, RefusalsAndClosedStatus) {
  EXPECT_EQ(call("library_open").error, "No Glimbra folder has been chosen.");
  EXPECT_EQ(call("library_rescan").error, "The library is not open.");
  EXPECT_EQ(call("library_snapshot").error, "The library is not open.");
  EXPECT_EQ(call("library_close").value, nullptr);
  fs::create_directories(root / "cache" / "com.glimapp.GlimbraPro" / "Thumbnails");
  testing::write_file((root / "cache" / "com.glimapp.GlimbraPro" / "Thumbnails" / "x.jpg").string(), "12345");
  EXPECT_EQ(call("library_status").value.dump(),
            R"({"isOpen":false,"isScanning":false,"lastScannedAt":null,"captureCount":null,"projectCount":null,)"
            R"("folderBytes":null,"freeBytes":null,"thumbnailCacheBytes":5})");

  // Without a chosen folder an open library stays as it is.
  open_and_wait_first_pass();
  Settings none;
  ASSERT_FALSE(save_settings(*settings_file_path(), none));
  EXPECT_EQ(call("library_open").error, "No Glimbra folder has been chosen.");
  EXPECT_EQ(call("library_status").value["isOpen"], true);
}

TEST_F(LibraryCommandsTest, OpeningTheSameFolderAgainLeavesItAndAnotherFolderReplacesIt) {
  open_and_wait_first_pass();
  auto first = managed_library(state());
  take_events(3);
  ASSERT_EQ(call("library_open").value, nullptr);
  EXPECT_EQ(managed_library(state()), first);

  const fs::path other = root / "Other";
  fs::create_directories(other);
  save_glimbra_folder(other);
  ASSERT_EQ(call("library_open").value, nullptr);
  EXPECT_TRUE(library::wait_library_stopped(first->library(), testing::kPatience));
  auto second = managed_library(state());
  ASSERT_NE(second, first);
  EXPECT_EQ(second->library().root(), other.string());
  ASSERT_TRUE(library::wait_for_scans(second->library(), 1, testing::kPatience));
  // An empty folder still publishes its first snapshot.
  EXPECT_EQ(take_events(3), kFirstPass);
}

TEST_F(LibraryCommandsTest, SnapshotBeforeTheFirstPassHasNoResult) {
  const fs::path missing = root / "gone";
  save_glimbra_folder(missing);
  ASSERT_EQ(call("library_open").value, nullptr);
  CommandResult snapshot = call("library_snapshot");
  EXPECT_EQ(snapshot.value["revision"], 0);
  EXPECT_EQ(snapshot.value["result"], nullptr);
  EXPECT_EQ(snapshot.value["rootPath"], missing.string());
  EXPECT_EQ(take_events(3),
            (Events{{"library-scanning", true}, {"library-scanning", false}, {"library-unavailable", nullptr}}));
}

// What the sink hands to the statistics, the rules run and the thumbnail prune.
struct Recorded {
  std::mutex mutex;
  std::vector<Json> statistics;
  std::vector<std::string> milestones;
  int rules_runs = 0;
};

class LibrarySinkHooksTest : public LibraryCommandsTest {
 protected:
  void SetUp() override {
    LibraryCommandsTest::SetUp();
    LibraryHooks& hooks = state().library_hooks;
    hooks.statistics_available = true;
    hooks.record_statistics = [this](const Json& event, uint32_t count) {
      std::lock_guard lock(recorded_.mutex);
      Json entry = event;
      entry["count"] = count;
      recorded_.statistics.push_back(entry);
    };
    hooks.milestone_recorded = [this](Milestone) {
      std::lock_guard lock(recorded_.mutex);
      return !recorded_.milestones.empty();
    };
    hooks.record_milestone = [this](Milestone milestone) {
      std::lock_guard lock(recorded_.mutex);
      recorded_.milestones.emplace_back(milestone_name(milestone));
    };
    hooks.start_rules_run = [this] {
      std::lock_guard lock(recorded_.mutex);
      ++recorded_.rules_runs;
    };
  }

  // The statistics events recorded since the last call, without their properties that depend on timing.
  std::vector<std::string> take_statistics() {
    std::lock_guard lock(recorded_.mutex);
    std::vector<std::string> texts;
    for (Json event : recorded_.statistics) {
      if (event["name"] == "library_scan") {
        EXPECT_EQ(event["props"]["duration"], "lt1s");
        event["props"].erase("duration");
      }
      texts.push_back(event.dump());
    }
    recorded_.statistics.clear();
    return texts;
  }

  Recorded recorded_;
};

TEST_F(LibrarySinkHooksTest, ScansReportTheirTriggerCapturesAndTheFirstIndexOnce) {
  open_and_wait_first_pass();
  take_events(3);
  EXPECT_EQ(take_statistics(),
            (std::vector<std::string>{
                R"({"name":"library_scan","props":{"trigger":"initial","captures":"1-50"},"count":1})"}));

  rescan_and_wait(true);
  take_events(2);
  EXPECT_EQ(take_statistics(),
            (std::vector<std::string>{
                R"({"name":"library_scan","props":{"trigger":"manual","captures":"1-50"},"count":1})"}));

  testing::write_file((glimbra_ / "new.png").string(), testing::png_file(3, 3));
  rescan_and_wait(false);
  take_events(3);
  EXPECT_EQ(
      take_statistics(),
      (std::vector<std::string>{R"({"name":"library_scan","props":{"trigger":"change","captures":"1-50"},"count":1})",
                                R"({"name":"captures_indexed","props":{"source":"library"},"count":1})"}));

  std::lock_guard lock(recorded_.mutex);
  EXPECT_EQ(recorded_.milestones, std::vector<std::string>{"first_index_completed"});
  EXPECT_EQ(recorded_.rules_runs, 3);  // one per pass
}

TEST_F(LibrarySinkHooksTest, AnUnavailableFolderIsReportedOnEveryPassAndRecordedOncePerLoss) {
  open_and_wait_first_pass();
  take_events(3);
  take_statistics();
  const fs::path aside = root / "aside";
  fs::rename(glimbra_, aside);
  rescan_and_wait(false);
  rescan_and_wait(false);
  const Events lost = {{"library-scanning", true}, {"library-scanning", false}, {"library-unavailable", nullptr}};
  Events events = take_events(6);
  EXPECT_EQ(events, (Events{lost[0], lost[1], lost[2], lost[0], lost[1], lost[2]}));
  const std::string shown =
      R"({"name":"error_shown","props":{"area":"library","code":"folder_unavailable"},"count":1})";
  EXPECT_EQ(take_statistics(), std::vector<std::string>{shown});

  // The folder comes back: the page's next snapshot works, and a later loss is recorded again.
  fs::rename(aside, glimbra_);
  rescan_and_wait(false);
  take_events(2);
  EXPECT_TRUE(call("library_snapshot").value["result"].is_object());
  take_statistics();
  fs::rename(glimbra_, aside);
  rescan_and_wait(false);
  take_events(3);
  EXPECT_EQ(take_statistics(), std::vector<std::string>{shown});
}

// An editor saving over a.png writes a new file under its name, which the scan lists under a new id: the capture's
// record and memberships follow it, on disk at once, and the page is told to read them again. Trip/b.png deleted
// while Trip/c.png is created in the same pass is not such a save: its record stays.
TEST_F(LibraryCommandsTest, RecordsFollowAFileSavedAnewUnderItsName) {
  open_and_wait_first_pass();
  take_events(3);
  const auto id_of = [&](const std::string& filename) {
    const Json captures = call("library_snapshot").value["result"]["captures"];
    for (const Json& capture : captures) {
      if (capture["filename"] == filename) return capture["id"].get<std::string>();
    }
    return std::string();
  };
  const std::string a = id_of("a.png"), b = id_of("b.png");
  ASSERT_EQ(a.substr(0, 1), "f") << "file ids are what an editor's save changes";
  const Json record = {{"isFavorite", true}, {"tags", {"Kept"}}, {"notes", "edited elsewhere"}};
  for (const std::string& id : {a, b}) {
    ASSERT_TRUE(call_command(*app_, "metadata_set", {{"id", id}, {"metadata", record}}).ok);
  }
  const CommandResult created =
      call_command(*app_, "collection_create", {{"name", "Set"}, {"icon", "star"}, {"color", "blue"}});
  ASSERT_TRUE(created.ok) << created.error;
  const std::string set = created.value["id"];
  ASSERT_TRUE(call_command(*app_, "collection_add", {{"id", set}, {"captureIds", {a, b}}}).ok);

  testing::write_file((glimbra_ / "a.png.new").string(), testing::png_file(8, 6));
  fs::rename(glimbra_ / "a.png.new", glimbra_ / "a.png");
  fs::remove(glimbra_ / "Trip" / "b.png");
  testing::write_file((glimbra_ / "Trip" / "c.png").string(), testing::png_file(2, 2));
  library::request_rescan(managed_library(state())->library(), false);
  std::string a2, c;
  ASSERT_TRUE(testing::wait_until([&] {
    a2 = id_of("a.png");
    c = id_of("c.png");
    return a2 != a && !c.empty();
  }));

  // The page is told once the records are on disk, not a saver's delay later.
  ASSERT_TRUE(testing::wait_until([&] {
    const Events events = app_->events();
    return std::find(events.begin(), events.end(), std::pair<std::string, Json>{"records-changed", nullptr}) !=
           events.end();
  }));
  MetadataStore& metadata = *state().metadata_store.store;
  const auto on_disk = load_metadata_store(metadata.path);
  ASSERT_TRUE(std::holds_alternative<MetadataMaps>(on_disk));
  EXPECT_TRUE(std::get<MetadataMaps>(on_disk).captures.contains(a2));

  EXPECT_TRUE(metadata_get(metadata, a2).isFavorite);
  EXPECT_EQ(metadata_get(metadata, a2).tags, std::vector<std::string>{"Kept"});
  EXPECT_EQ(metadata_get(metadata, a2).notes, "edited elsewhere");
  EXPECT_TRUE(is_empty_record(metadata_get(metadata, a)));
  EXPECT_TRUE(metadata_get(metadata, b).isFavorite) << "a file deleted is not replaced by another name";
  EXPECT_TRUE(is_empty_record(metadata_get(metadata, c)));
  std::vector<std::string> members;
  const std::vector<Collection> collections = collections_snapshot(*state().collections_store);
  for (const Member& member : collections.at(0).members) members.push_back(member.captureId);
  std::sort(members.begin(), members.end());
  std::vector<std::string> expected = {a2, b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(members, expected);
}

TEST_F(LibraryCommandsTest, ThumbnailsArePrunedOnlyOnceBothSourcesAreKnown) {
  EXPECT_EQ(live_thumbnail_captures(state()), std::nullopt);
  open_and_wait_first_pass();
  ASSERT_EQ(live_thumbnail_captures(state())->size(), 2u);
  {
    std::lock_guard lock(state().screenshots_source.mutex);
    state().screenshots_source.state = ScreenshotsNeedsReconnect{(root / "gone").string(), FolderStatus::missing};
  }
  EXPECT_EQ(live_thumbnail_captures(state()), std::nullopt);
  disconnect_screenshots(state().screenshots_source);

  // A cached thumbnail of no capture goes once the Screenshots source has been opened.
  const fs::path cache = root / "cache" / "com.glimapp.GlimbraPro" / "Thumbnails";
  fs::create_directories(cache);
  testing::write_file((cache / "f0000-1-1-grid.jpg").string(), "old");
  fs::last_write_time(cache / "f0000-1-1-grid.jpg", fs::file_time_type::clock::now() - 1h);
  ASSERT_TRUE(call("screenshots_open").ok);
  EXPECT_TRUE(state().prune_allowed.load());
  EXPECT_TRUE(testing::wait_until([&] { return !fs::exists(cache / "f0000-1-1-grid.jpg"); }));
}

// The Glimbra folder is a mount point (a volume of its own, or a bind mount of a folder of the same file system, so
// of the same device) and the volume is unmounted: the empty folder left behind is the folder gone, not a library
// without captures. Nothing is pruned for it, the start finds it missing too, and a library opened on it again (as
// the page does) still knows. Mounted again, the change of the mount table brings the same captures back, with no
// rescan asked for, and tells the page; chosen again, it is taken as it is.
TEST_F(LibraryCommandsTest, AnUnmountedGlimbraFolderIsUnavailableAndNothingIsPruned) {
  const fs::path cache_folder = root / "cache" / "com.glimapp.GlimbraPro" / "Thumbnails";
  // What the passes since the last look reported, once one has ended (the watcher may add passes of its own).
  const auto reported = [&]() -> std::string {
    const Events events = take_events(3);
    const auto has = [&](const char* name) {
      return std::any_of(events.begin(), events.end(), [&](const auto& event) { return event.first == name; });
    };
    if (has("library-changed")) return has("library-unavailable") ? "both" : "changed";
    return has("library-unavailable") ? "unavailable" : "nothing";
  };
  const auto folder_status = [&] { return call("launch_state").value["folderStatus"]; };
  const auto open_anew = [&] {
    ASSERT_TRUE(call("library_close").ok);
    ASSERT_TRUE(call("library_open").ok);
    ASSERT_TRUE(library::wait_for_scans(managed_library(state())->library(), 1, testing::kPatience));
  };
  for (const bool bind : {false, true}) {
    SCOPED_TRACE(bind ? "a bind mount" : "a tmpfs volume");
    const fs::path folder = root / (bind ? "Bound" : "Volume");
    const fs::path source = root / "source";
    fs::create_directories(folder);
    fs::create_directories(source);
    testing::ScopedMounts mounts;
    if (const int error = mounts.tmpfs_or_bind(bind, source, folder)) {
      GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
    }
    fs::create_directories(folder / "Trip");
    testing::write_file((folder / "a.png").string(), testing::png_file(4, 3));
    testing::write_file((folder / "Trip" / "b.png").string(), testing::png_file(2, 2));
    Settings settings;
    settings.glimbra_folder = folder.string();
    settings.folder_setup_completed = true;
    save(settings);
    ASSERT_TRUE(call("library_open").ok);
    ASSERT_TRUE(library::wait_for_scans(managed_library(state())->library(), 1, testing::kPatience));
    EXPECT_EQ(reported(), "changed");
    EXPECT_EQ(folder_status(), "available");

    // A record and the thumbnails of both captures; pruning is allowed from here on.
    const library::SnapshotPtr mounted = library::current_index_snapshot(managed_library(state())->library());
    ASSERT_EQ(mounted->captures.size(), 2u);
    const std::string starred = mounted->captures[0].id;
    ASSERT_TRUE(
        testing::call_command(*app_, "metadata_set", {{"id", starred}, {"metadata", {{"isFavorite", true}}}}).ok);
    fs::create_directories(cache_folder);
    std::vector<fs::path> cached;
    for (const index::Capture& capture : mounted->captures) {
      cached.push_back(cache_folder /
                       thumbnails::thumbnail_cache_name(thumbnail_source_of(capture), thumbnails::ThumbnailSize::grid));
      testing::write_file(cached.back().string(), "jpeg");
    }
    ASSERT_TRUE(call("screenshots_open").ok);
    seen_ = app_->events().size();

    ASSERT_TRUE(mounts.unmount(folder));
    mounts_changed_and_wait();
    EXPECT_EQ(reported(), "unavailable");
    EXPECT_EQ(folder_status(), "missing");
    EXPECT_EQ(live_thumbnail_captures(state()), std::nullopt);
    open_anew();
    EXPECT_EQ(reported(), "unavailable");
    EXPECT_EQ(folder_status(), "missing");
    EXPECT_EQ(call("library_snapshot").value["result"], nullptr);
    for (const fs::path& file : cached) EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(call("metadata_all").value[starred]["isFavorite"], true);

    if (bind) {
      ASSERT_EQ(mounts.bind(source, folder), 0);
      mounts_changed_and_wait();
      EXPECT_EQ(reported(), "changed");
      EXPECT_EQ(folder_status(), "available");
      const Events all = app_->events();
      EXPECT_NE(std::find(all.begin(), all.end(), std::pair<std::string, Json>{"library-available", nullptr}),
                all.end());
      EXPECT_EQ(testing::listed_records(library::current_index_snapshot(managed_library(state())->library())->captures),
                testing::listed_records(mounted->captures));
    } else {
      ASSERT_TRUE(testing::call_command(*app_, "choose_glimbra_folder", {{"path", folder.string()}}).ok);
      EXPECT_EQ(folder_status(), "available");
      open_anew();
      EXPECT_EQ(reported(), "changed");
    }
    ASSERT_TRUE(call("library_close").ok);
  }
}

}  // namespace
}  // namespace glimbra
