// The Glimbra folder's library commands and its event sink, in process: the events of open, rescan and
// close in order, the statistics the sink hands over, an unavailable folder, the commands' refusals, and
// records following a file that another program saved anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <variant>

#include "collections/collections_store.h"
#include "fileops/move_journal.h"
#include "metadata/metadata_file.h"
#include "platform/app_folders.h"
#include "platform/file_calls.h"
#include "platform/item_identity.h"
#include "program/app_state.h"
#include "program/capture_lookup.h"
#include "program/library_prune.h"
#include "program/library_sinks.h"
#include "program/mount_changes.h"
#include "program/replaced_captures.h"
#include "settings/settings_file.h"
#include "support/app_fixture.h"
#include "support/capture_fixtures.h"
#include "support/capture_records.h"
#include "support/file_faults.h"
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

  // The id the Glimbra folder's listing gives the capture of that file name; empty when none.
  std::string id_of(const std::string& filename) {
    const Json captures = call("library_snapshot").value["result"]["captures"];
    for (const Json& capture : captures) {
      if (capture["filename"] == filename) return capture["id"].get<std::string>();
    }
    return {};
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

// Records across a quit and a start. While the program is closed a capture's file is written anew under its name
// (an image editor's save), deleted, or replaced by a file under another name: the start carries its record and
// memberships only to a new file at the place the record kept, in the Glimbra folder and the Screenshots folder
// alike, a capture renamed while the program ran included, and a start that could not read the collections between. A
// records file from before places were kept reads as it did and carries nothing.
TEST_F(LibraryCommandsTest, RecordsFollowAFileEditedWhileTheProgramWasClosed) {
  enum class Closed { edited, deleted, another_name };
  struct Case {
    std::string name;
    std::string file;  // below the Glimbra folder, or below the Screenshots folder for "s.png"
    Closed closed;
    bool record = true;       // a record of its own besides its membership
    std::string renamed_to;   // renamed outside while the program ran, before the quit
    bool older_file = false;  // the records file written as before places were kept
    bool kept;
    bool collections_unread_once = false;  // a start between, with collections.json that cannot be read
  };
  const std::vector<Case> cases = {
      {"edited while closed", "a.png", Closed::edited, true, "", false, true},
      {"in a project, edited while closed", "Trip/t.png", Closed::edited, true, "", false, true},
      {"in a collection only, edited while closed", "a.png", Closed::edited, false, "", false, true},
      {"in a collection only, after a start that could not read the collections", "a.png", Closed::edited, false, "",
       false, true, true},
      {"a Screenshots capture edited while closed", "s.png", Closed::edited, true, "", false, true},
      {"renamed while running, then edited while closed", "a.png", Closed::edited, true, "Trip/moved.png", false, true},
      {"deleted while closed", "a.png", Closed::deleted, true, "", false, false},
      {"a different file under another name", "a.png", Closed::another_name, true, "", false, false},
      {"an older records file, without places", "a.png", Closed::edited, true, "", true, false},
  };
  const Json given = {{"isFavorite", true}, {"tags", {"Kept"}}, {"notes", "edited elsewhere"}};
  const Json stored = {
      {"isFavorite", true}, {"tags", {"Kept"}}, {"notes", "edited elsewhere"}, {"sourceURL", ""}, {"viewport", ""}};
  int number = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const fs::path folder = root / ("case" + std::to_string(++number));
    const fs::path glimbra = folder / "Glimbra", shots = folder / "Shots";
    fs::create_directories(glimbra / "Trip");
    fs::create_directories(shots);
    for (const fs::path& file : {glimbra / "a.png", glimbra / "b.png", glimbra / "Trip" / "t.png", shots / "s.png"}) {
      testing::write_file(file.string(), testing::png_file(4, 3));
    }
    Settings settings;
    settings.glimbra_folder = glimbra.string();
    settings.screenshots_folder = shots.string();
    settings.folder_setup_completed = true;
    save(settings);
    const bool in_screenshots = one.file == "s.png";
    const fs::path file = (in_screenshots ? shots : glimbra) / one.file;
    const auto open_both = [&] {
      ASSERT_TRUE(call("library_open").ok);
      ASSERT_TRUE(call("screenshots_open").ok);
      ASSERT_TRUE(library::wait_for_scans(managed_library(state())->library(), 1, testing::kPatience));
      ASSERT_TRUE(screenshots_library(state()));
      ASSERT_TRUE(library::wait_for_scans(screenshots_library(state())->library(), 1, testing::kPatience));
    };
    const auto id_at = [&](const fs::path& path) {
      for (const auto& handle : {managed_library(state()), screenshots_library(state())}) {
        const library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
        for (const index::Capture& capture : snapshot->captures) {
          if (capture.path == path.string()) return capture.id;
        }
      }
      return std::string();
    };
    // Each case starts a program of its own on its folders.
    quit();
    start();
    open_both();
    const std::string old_id = id_at(file), other = id_at(glimbra / "b.png");
    ASSERT_EQ(old_id.substr(0, 1), "f") << "file ids are what an editor's save changes";
    // The cases before left records at the same paths in folders of their own, which these files never take.
    ASSERT_FALSE(call("metadata_all").value.contains(old_id));
    if (one.record) ASSERT_TRUE(call_command(*app_, "metadata_set", {{"id", old_id}, {"metadata", given}}).ok);
    ASSERT_TRUE(call_command(*app_, "metadata_set", {{"id", other}, {"metadata", given}}).ok);
    const CommandResult created = call_command(
        *app_, "collection_create", {{"name", "Set " + std::to_string(number)}, {"icon", "star"}, {"color", "blue"}});
    ASSERT_TRUE(created.ok) << created.error;
    const std::string set = created.value["id"];
    ASSERT_TRUE(call_command(*app_, "collection_add", {{"id", set}, {"captureIds", {old_id, other}}}).ok);
    fs::path now = file;
    if (!one.renamed_to.empty()) {
      now = glimbra / one.renamed_to;
      fs::rename(file, now);
      library::request_rescan(managed_library(state())->library(), false);
      ASSERT_TRUE(testing::wait_until([&] { return id_at(now) == old_id; }));
    }
    const std::map<std::string, Json> records_before = call("metadata_all").value;

    quit();
    if (one.collections_unread_once) {
      // With no member known, a record that holds only a place must not be taken for a stray.
      const fs::path collections_file = root / "data" / "com.glimapp.GlimbraPro" / "collections.json";
      fs::rename(collections_file, collections_file.string() + ".away");
      fs::create_directory(collections_file);
      start();
      open_both();
      quit();
      fs::remove(collections_file);
      fs::rename(collections_file.string() + ".away", collections_file);
    }
    const fs::path metadata_file = root / "data" / "com.glimapp.GlimbraPro" / "library-metadata.json";
    if (one.older_file) {
      Json older = Json::parse(testing::read_file(metadata_file));
      for (auto& [id, record] : older["captures"].items()) {
        record.erase("libraryFolder");
        record.erase("pathInLibrary");
      }
      testing::write_file(metadata_file.string(), older.dump(2));
    }
    switch (one.closed) {
      case Closed::edited:
        testing::write_file(now.string() + ".new", testing::png_file(8, 6));
        fs::rename(now.string() + ".new", now);
        break;
      case Closed::deleted:
        fs::remove(now);
        break;
      case Closed::another_name:
        fs::remove(now);
        testing::write_file((now.parent_path() / "other.png").string(), testing::png_file(8, 6));
        break;
    }
    start();
    seen_ = 0;
    open_both();

    const std::string new_id = one.closed == Closed::edited ? id_at(now) : id_at(now.parent_path() / "other.png");
    if (one.closed != Closed::deleted) {
      ASSERT_FALSE(new_id.empty());
      ASSERT_NE(new_id, old_id);
    }
    const std::map<std::string, Json> records = call("metadata_all").value;
    const std::vector<Collection> collections = collections_snapshot(*state().collections_store);
    const auto member = [&](const std::string& id) {
      for (const Collection& collection : collections) {
        if (collection.id != set) continue;
        for (const Member& m : collection.members) {
          if (m.captureId == id) return true;
        }
      }
      return false;
    };
    const std::string holder = one.kept ? new_id : old_id;
    const std::string bare = one.kept ? old_id : new_id;
    EXPECT_TRUE(member(holder));
    EXPECT_FALSE(member(bare));
    EXPECT_FALSE(records.contains(bare));
    if (one.record) {
      EXPECT_EQ(records.contains(holder) ? records.at(holder) : Json(), stored);
    } else {
      EXPECT_FALSE(records.contains(holder));
    }
    EXPECT_EQ(records.contains(other) ? records.at(other) : Json(), stored) << "the other capture keeps its own";
    if (!one.kept) EXPECT_EQ(records, records_before) << "nothing moved";
  }
}

// A file with two names in two projects (hard links), each name with its own record and its own Collection, or only
// the name that moves with records. One name is moved to another project, by the program or by a rename outside it
// (while it runs, or while it is closed), then the program quits and starts: each name still has its own records,
// never the other's, whatever order the folder lists the projects in. The order is read from the folder itself, so that
// the moved name's new project lists before both names' projects, between them, or after them. Only a name with an id
// of its path loses its records to a rename outside the program while it is closed; no name takes the other's.
TEST_F(LibraryCommandsTest, HardLinkedNamesKeepTheirOwnRecordsAcrossAStart) {
  enum class How { program, outside_running, outside_closed };
  enum class Where { first, between, last };
  struct Case {
    bool move_the_file_id_name;
    How how;
    Where where;
    bool other_recorded;  // the name that stays has records of its own
  };
  std::vector<Case> cases;
  for (const bool file_id_name : {true, false}) {
    for (const How how : {How::program, How::outside_running, How::outside_closed}) {
      for (const Where where : {Where::first, Where::between, Where::last}) {
        cases.push_back({file_id_name, how, where, true});
        if (how == How::outside_closed) cases.push_back({file_id_name, how, where, false});
      }
    }
  }
  int number = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE("case " + std::to_string(++number) +
                 (one.move_the_file_id_name ? ": the file id's name" : ": the path id's name") + " moved " +
                 (one.how == How::program           ? "by the program"
                  : one.how == How::outside_running ? "outside, running"
                                                    : "outside, closed") +
                 (one.where == Where::first     ? " to the first project listed"
                  : one.where == Where::between ? " between"
                                                : " to the last listed") +
                 (one.other_recorded ? "" : ", the other name without records"));
    const fs::path glimbra = root / ("links" + std::to_string(number)) / "Glimbra";
    for (int i = 0; i < 10; ++i) fs::create_directories(glimbra / ("P" + std::to_string(i)));
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(glimbra)) listed.push_back(entry.path().filename().string());
    ASSERT_EQ(listed.size(), 10u);
    const std::vector<fs::path> names = {glimbra / listed[3] / "x.png", glimbra / listed[6] / "y.png"};
    testing::write_file(names[0].string(), testing::png_file(4, 3));
    fs::create_hard_link(names[0], names[1]);
    const std::string destination = listed[one.where == Where::first ? 0 : one.where == Where::between ? 4 : 9];

    quit();
    start();
    save_glimbra_folder(glimbra);
    ASSERT_TRUE(call("library_open").ok);
    ASSERT_TRUE(library::wait_for_scans(managed_library(state())->library(), 1, testing::kPatience));
    const auto id_at = [&](const fs::path& path) {
      return testing::listed_id(managed_library(state())->library(), path);
    };
    std::vector<std::string> ids = {id_at(names[0]), id_at(names[1])};
    ASSERT_TRUE((ids[0][0] == 'f') != (ids[1][0] == 'f')) << "one name has the file id, the other its path's";
    const size_t moving = (ids[0][0] == 'f') == one.move_the_file_id_name ? 0 : 1;
    const std::vector<std::string> labels = {"x", "y"};
    std::vector<std::string> sets;
    for (size_t k = 0; k < 2; ++k) {
      const CommandResult created = call_command(
          *app_, "collection_create",
          {{"name", "Of " + labels[k] + " " + std::to_string(number)}, {"icon", "star"}, {"color", "blue"}});
      ASSERT_TRUE(created.ok) << created.error;
      sets.push_back(created.value["id"]);
      if (k != moving && !one.other_recorded) continue;
      const Json record = {{"notes", labels[k]}, {"tags", {labels[k]}}};
      ASSERT_TRUE(call_command(*app_, "metadata_set", {{"id", ids[k]}, {"metadata", record}}).ok);
      ASSERT_TRUE(call_command(*app_, "collection_add", {{"id", sets[k]}, {"captureIds", {ids[k]}}}).ok);
    }

    std::vector<fs::path> now = names;
    now[moving] = glimbra / destination / names[moving].filename();
    switch (one.how) {
      case How::program: {
        const CommandResult moved =
            call_command(*app_, "capture_move", {{"id", ids[moving]}, {"project", destination}});
        ASSERT_TRUE(moved.ok) << moved.error;
        break;
      }
      case How::outside_running:
        fs::rename(names[moving], now[moving]);
        library::request_rescan(managed_library(state())->library(), false);
        break;
      case How::outside_closed:
        break;
    }
    if (one.how != How::outside_closed) ASSERT_TRUE(testing::wait_until([&] { return !id_at(now[moving]).empty(); }));
    quit();
    if (one.how == How::outside_closed) fs::rename(names[moving], now[moving]);
    start();
    ASSERT_TRUE(call("library_open").ok);
    ASSERT_TRUE(library::wait_for_scans(managed_library(state())->library(), 1, testing::kPatience));

    MetadataStore& metadata = *state().metadata_store.store;
    const std::vector<Collection> collections = collections_snapshot(*state().collections_store);
    const auto holds = [&](const std::string& set, const std::string& id) {
      for (const Collection& collection : collections) {
        if (collection.id != set) continue;
        for (const Member& member : collection.members) {
          if (member.captureId == id) return true;
        }
      }
      return false;
    };
    for (size_t k = 0; k < 2; ++k) {
      SCOPED_TRACE(now[k].string());
      const std::string id = id_at(now[k]);
      ASSERT_FALSE(id.empty());
      // A name known by its path's id that another program renamed while this one was closed cannot be told apart
      // from a new name; while it runs, the name is seen to go and come as the same file.
      const bool keeps =
          (k == moving || one.other_recorded) && (k != moving || one.how != How::outside_closed || ids[k][0] == 'f');
      const CaptureMetadata record = metadata_get(metadata, id);
      EXPECT_EQ(record.notes, keeps ? labels[k] : "");
      EXPECT_EQ(holds(sets[k], id), keeps);
      EXPECT_FALSE(holds(sets[1 - k], id)) << "the other name's Collection";
    }
  }
}

// An editor's save while collections.json cannot be saved (the disk full when it takes its name): the record and the
// membership stay together under the old id rather than the record going alone, and the failure is said where the
// stores' problems are said. Once the file can be saved, the next try of the stores carries both and tells the page.
TEST_F(LibraryCommandsTest, ARecordsCarryThatCannotBeSavedMovesNothingAndIsSaid) {
  open_and_wait_first_pass();
  const std::string a = id_of("a.png");
  ASSERT_TRUE(call_command(*app_, "metadata_set", {{"id", a}, {"metadata", {{"notes", "keep"}}}}).ok);
  const CommandResult created =
      call_command(*app_, "collection_create", {{"name", "Set"}, {"icon", "star"}, {"color", "blue"}});
  ASSERT_TRUE(created.ok) << created.error;
  ASSERT_TRUE(call_command(*app_, "collection_add", {{"id", created.value["id"]}, {"captureIds", {a}}}).ok);
  const auto members = [&] {
    std::vector<std::string> ids;
    const std::vector<Collection> list = collections_snapshot(*state().collections_store);
    for (const Member& member : list.at(0).members) ids.push_back(member.captureId);
    return ids;
  };
  const auto told = [&] {
    const Events events = app_->events();
    return std::count(events.begin(), events.end(), std::pair<std::string, Json>{"records-changed", nullptr});
  };
  const std::string full = "Your Collections could not be saved: No space left on device";

  std::string a2;
  {
    platform::FileCalls calls = platform::system_file_calls();
    calls.rename = [](const char* from, const char* to) {
      if (fs::path(to).filename() == "collections.json") {
        errno = ENOSPC;
        return -1;
      }
      return platform::system_file_calls().rename(from, to);
    };
    const platform::ScopedFileCalls disk_full(calls);
    testing::write_file((glimbra_ / "a.png.new").string(), testing::png_file(8, 6));
    fs::rename(glimbra_ / "a.png.new", glimbra_ / "a.png");
    library::request_rescan(managed_library(state())->library(), false);
    ASSERT_TRUE(testing::wait_until([&] { return call("stores_status").value == Json::array({full}); }));
    a2 = id_of("a.png");
    ASSERT_NE(a2, a);
    EXPECT_EQ(metadata_get(*state().metadata_store.store, a).notes, "keep");
    EXPECT_TRUE(is_bare_record(metadata_get(*state().metadata_store.store, a2)));
    EXPECT_EQ(members(), std::vector<std::string>{a});
    EXPECT_EQ(told(), 0);
  }
  EXPECT_EQ(call("stores_status").value, Json::array());
  EXPECT_EQ(metadata_get(*state().metadata_store.store, a2).notes, "keep");
  EXPECT_TRUE(is_bare_record(metadata_get(*state().metadata_store.store, a)));
  EXPECT_EQ(members(), std::vector<std::string>{a2});
  EXPECT_EQ(told(), 1);
}

// The system's calls, with every `call` of collections.json failing with `error`.
platform::FileCalls collections_failing(testing::FileCall call, int error) {
  return testing::faulty_file_calls({testing::failing(call, 0, error, "collections.json")});
}

// An editor's save while collections.json cannot be read (another app holds it since the start): the records wait for
// the Collections, and stores_status says the Collections' problem once, not a second time for the records waiting on
// it. Once the file reads, the next try of the stores carries them.
TEST_F(LibraryCommandsTest, RecordsWaitingForAStoreAreSaidOnceWithIt) {
  const std::string busy = read_problem_text(kCollectionsNoun, StoreProblem::InUse);
  std::string a, a2;
  {
    const platform::ScopedFileCalls held_elsewhere(collections_failing(testing::FileCall::open, EBUSY));
    quit();
    start();
    open_and_wait_first_pass();
    a = id_of("a.png");
    ASSERT_TRUE(call_command(*app_, "metadata_set", {{"id", a}, {"metadata", {{"notes", "keep"}}}}).ok);
    testing::write_file((glimbra_ / "a.png.new").string(), testing::png_file(8, 6));
    fs::rename(glimbra_ / "a.png.new", glimbra_ / "a.png");
    library::request_rescan(managed_library(state())->library(), false);
    ASSERT_TRUE(testing::wait_until([&] {
      std::lock_guard lock(state().pending_carries.mutex);
      return !state().pending_carries.changes.empty();
    }));
    EXPECT_EQ(call("stores_status").value, Json::array({busy}));
    a2 = id_of("a.png");
    ASSERT_NE(a2, a);
    EXPECT_EQ(metadata_get(*state().metadata_store.store, a).notes, "keep");
  }
  // The poller may be the one that carries them, so the records are waited for.
  EXPECT_TRUE(testing::wait_until([&] {
    return call("stores_status").value == Json::array() &&
           metadata_get(*state().metadata_store.store, a2).notes == "keep";
  }));
}

// A rename that a crash cut short, whose records cannot follow at the next start: the journal is kept for the start
// after, and stores_status says so, with the failure that kept it unless a store says that itself.
TEST_F(LibraryCommandsTest, AJournalThatCannotBeFinishedAtTheStartIsSaid) {
  const fs::path data = *platform::app_data_folder();
  const std::string unfinished = fileops::move_journal_unfinished_text();
  struct Case {
    std::string name;
    platform::FileCalls calls;
    Json said;
    Json said_once_the_file_can_be_used;  // the journal waits for the next start all the same
  };
  const std::string full = "Your Collections could not be saved: No space left on device";
  const std::vector<Case> cases = {
      {"the collections cannot be saved", collections_failing(testing::FileCall::rename, ENOSPC),
       Json::array({unfinished, full}), Json::array({unfinished, full})},
      {"the collections cannot be read", collections_failing(testing::FileCall::open, EBUSY),
       Json::array({read_problem_text(kCollectionsNoun, StoreProblem::InUse), unfinished}), Json::array({unfinished})},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    quit();
    fs::remove(glimbra_ / "b.png");
    testing::write_file((glimbra_ / "a.png").string(), testing::png_file(4, 3));
    const auto renamed = platform::item_identity(glimbra_ / "a.png", false);
    ASSERT_TRUE(renamed);
    ASSERT_FALSE(
        write_collections_store(data / "collections.json", {{"c1", "Picks", "star", "blue", 1, {{"pold", 1}}}}));
    const fileops::JournalledRename rename{(glimbra_ / "a.png").string(),
                                           (glimbra_ / "b.png").string(),
                                           renamed->device,
                                           renamed->inode,
                                           false,
                                           glimbra_.string(),
                                           {{"pold", ""}},
                                           "",
                                           ""};
    testing::write_file((data / "move-journal.json").string(),
                        fileops::move_journal_text(fileops::JournalEntries{{}, {rename}}));
    fs::rename(glimbra_ / "a.png", glimbra_ / "b.png");
    {
      const platform::ScopedFileCalls faults(one.calls);
      start();
      EXPECT_EQ(call("stores_status").value, one.said);
    }
    EXPECT_TRUE(fs::exists(data / "move-journal.json"));
    // The collections read again here, while the program is there to be told, not by its poller once it is gone.
    EXPECT_EQ(call("stores_status").value, one.said_once_the_file_can_be_used);
  }
}

// A file whose id already has records of its own (it left the library and came back over a capture's name) keeps
// them: the replaced capture's records never go over them, be they a record or a membership alone.
TEST_F(LibraryCommandsTest, ANewIdWithRecordsOfItsOwnKeepsThem) {
  open_and_wait_first_pass();
  const library::SnapshotPtr snapshot = library::current_index_snapshot(managed_library(state())->library());
  ASSERT_EQ(snapshot->captures.size(), 2u);
  MetadataStore& metadata = *state().metadata_store.store;
  struct Case {
    std::string name;
    bool own_record;  // else a membership alone
  };
  for (const Case& one : {Case{"a record", true}, Case{"a membership alone", false}}) {
    SCOPED_TRACE(one.name);
    const std::string gone = one.own_record ? "fgone1" : "fgone2";
    const std::string listed = snapshot->captures[one.own_record ? 0 : 1].id;
    ASSERT_TRUE(call_command(*app_, "metadata_set", {{"id", gone}, {"metadata", {{"notes", "replaced"}}}}).ok);
    if (one.own_record) {
      ASSERT_TRUE(call_command(*app_, "metadata_set", {{"id", listed}, {"metadata", {{"notes", "own"}}}}).ok);
    }
    const CommandResult created =
        call_command(*app_, "collection_create", {{"name", "Set " + one.name}, {"icon", "star"}, {"color", "blue"}});
    ASSERT_TRUE(created.ok) << created.error;
    const std::vector<std::string> collected =
        one.own_record ? std::vector<std::string>{gone} : std::vector<std::string>{gone, listed};
    ASSERT_TRUE(call_command(*app_, "collection_add", {{"id", created.value["id"]}, {"captureIds", collected}}).ok);

    follow_left_captures(*app_, state(), library::LeftCaptures{{{gone, listed}}, {}});
    EXPECT_EQ(metadata_get(metadata, gone).notes, "replaced");
    EXPECT_EQ(metadata_get(metadata, listed).notes, one.own_record ? "own" : "");
    for (const Collection& collection : collections_snapshot(*state().collections_store)) {
      if (collection.id != created.value["id"]) continue;
      std::vector<std::string> ids;
      for (const Member& member : collection.members) ids.push_back(member.captureId);
      std::sort(ids.begin(), ids.end());
      std::vector<std::string> expected = collected;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(ids, expected);
    }
  }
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
