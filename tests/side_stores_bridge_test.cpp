// Capture metadata and Collections commands through the program's test bridge: the capture id check, several
// records in one call, a metadata file that cannot be read, Collection name clashes and member order, records that
// a rename gave new ids surviving a kill right after the reply, and records through files written anew, deleted or
// moved over one another by other programs, in either folder, while the program runs and while it is closed.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app_folders.h"
#include "stores/store_file.h"
#include "support/bridge_process.h"
#include "support/capture_fixtures.h"
#include "support/program_folders.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "text/utf8.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeProcess;
using testing::ipc_failure;
using testing::ipc_success;

// Stops the program the way the window's close does and expects a clean exit.
void close_program(BridgeProcess& program) {
  program.post("/window/close");
  EXPECT_EQ(program.wait_exit(), 0) << program.error_output();
}

// One program for the whole suite: every test uses capture ids and Collection names of its own.
class SideStoresBridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<testing::TempFolder>();
    program_ = std::make_unique<BridgeProcess>(GLIMBRA_BINARY, testing::fresh_folders(folder_->path()));
  }
  static void TearDownTestSuite() {
    if (program_->started()) close_program(*program_);
    program_.reset();
    folder_.reset();
  }
  void SetUp() override { ASSERT_TRUE(program_->started()) << program_->error_output(); }

  static Json ipc(const std::string& command, const Json& args = Json::object()) {
    return program_->ipc(command, args);
  }
  static Json stored(const std::string& id) {
    const Json all = ipc("metadata_all")["value"];
    return all.contains(id) ? all[id] : Json();
  }
  static Json collection(const std::string& id) {
    const Json all = ipc("collections_all")["value"];
    for (const Json& one : all) {
      if (one["id"] == id) return one;
    }
    return Json();
  }

  static std::unique_ptr<testing::TempFolder> folder_;
  static std::unique_ptr<BridgeProcess> program_;
};

std::unique_ptr<testing::TempFolder> SideStoresBridge::folder_;
std::unique_ptr<BridgeProcess> SideStoresBridge::program_;

TEST_F(SideStoresBridge, MetadataSetTakesOnlyIdsOfOneTo64AsciiLettersOrDigits) {
  struct Case {
    std::string id;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"", false},
      {"a-b", false},
      {"\xC3\xA9", false},
      {"has space", false},
      {std::string(65, 'q'), false},
      {"Z", true},
      {std::string(30, 'x') + "0123456789" + std::string(24, 'Y'), true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE("id \"" + one.id + "\"");
    const Json reply = ipc("metadata_set", {{"id", one.id}, {"metadata", {{"isFavorite", true}}}});
    if (one.accepted) {
      ASSERT_EQ(reply["ok"], true) << reply.dump();
      EXPECT_EQ(reply["value"]["isFavorite"], true);
      EXPECT_EQ(stored(one.id)["isFavorite"], true);
    } else {
      EXPECT_EQ(reply, ipc_failure("Not a capture."));
      EXPECT_TRUE(stored(one.id).is_null());
    }
  }
}

TEST_F(SideStoresBridge, MetadataSetManySkipsRefusedIdsAndAppliesTheRestInOrder) {
  const Json entries = Json::array({
      Json::array({"many1", {{"isFavorite", true}}}),
      Json::array({"many 2", {{"notes", "refused"}}}),
      Json::array({"", {{"notes", "refused"}}}),
      Json::array({"many3", {{"notes", "third"}}}),
      Json::array({"many1", {{"isFavorite", false}, {"notes", "seen after the first"}}}),
  });
  EXPECT_EQ(ipc("metadata_set_many", {{"entries", entries}, {"via", "menu"}}), ipc_success(nullptr));

  EXPECT_EQ(stored("many1")["isFavorite"], false);
  EXPECT_EQ(stored("many1")["notes"], "seen after the first");
  EXPECT_EQ(stored("many3")["notes"], "third");
  EXPECT_TRUE(stored("many 2").is_null());
  EXPECT_TRUE(stored("").is_null());

  EXPECT_EQ(ipc("metadata_set_many", {{"entries", Json::array()}}), ipc_success(nullptr));
}

TEST_F(SideStoresBridge, ACollectionNameTakenInAnotherCaseIsRefusedWithTheNameAsTyped) {
  const Json first = ipc("collection_create", {{"name", "\xC3\x84rger Trip"}, {"icon", "star"}, {"color", "blue"}});
  ASSERT_EQ(first["ok"], true) << first.dump();

  struct Case {
    std::string typed, shown;
  };
  const std::vector<Case> clashes = {
      {"\xC3\xA4rger trip", "\xC3\xA4rger trip"},
      {"  \xC3\x84RGER TRIP\t", "\xC3\x84RGER TRIP"},
  };
  for (const Case& clash : clashes) {
    SCOPED_TRACE(clash.typed);
    EXPECT_EQ(ipc("collection_create", {{"name", clash.typed}, {"icon", "star"}, {"color", "blue"}}),
              ipc_failure("A Collection named \xE2\x80\x9C" + clash.shown + "\xE2\x80\x9D already exists."));
  }

  int named = 0;
  const Json all = ipc("collections_all")["value"];
  for (const Json& one : all) {
    if (one["name"].get<std::string>().find("rger") != std::string::npos) ++named;
  }
  EXPECT_EQ(named, 1);
  EXPECT_EQ(collection(first["value"]["id"])["name"], "\xC3\x84rger Trip");
}

TEST_F(SideStoresBridge, AddedMembersComeFirstInTheOrderGiven) {
  const Json created = ipc("collection_create", {{"name", "Order"}, {"icon", "folder"}, {"color", "teal"}});
  ASSERT_EQ(created["ok"], true) << created.dump();
  EXPECT_EQ(created["value"]["members"], Json::array());
  const std::string id = created["value"]["id"].get<std::string>();

  EXPECT_EQ(ipc("collection_add", {{"id", id}, {"captureIds", {"C", "D"}}}), ipc_success(2));
  EXPECT_EQ(ipc("collection_add", {{"id", id}, {"captureIds", {"A", "B", "A", "C"}}, {"via", "menu"}}), ipc_success(2));
  EXPECT_EQ(ipc("collection_add", {{"id", id}, {"captureIds", Json::array({"D"})}}), ipc_success(0));

  const Json members = collection(id)["members"];
  std::vector<std::string> order;
  for (const Json& member : members) order.push_back(member["captureId"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(members[0]["addedAt"], members[1]["addedAt"]) << "one call, one time stamp";

  EXPECT_EQ(ipc("collection_add", {{"id", "c" + std::string(32, '0')}, {"captureIds", Json::array({"A"})}}),
            ipc_failure("That Collection no longer exists."));
}

// A folder where the metadata file belongs cannot be read as the file: the setting commands refuse with the
// read-problem text, apply nothing, and the folder is left as it was.
TEST(SideStoresBridgeUnreadable, MetadataCommandsRefuseWhileTheFileCannotBeRead) {
  testing::TempFolder folder;
  const fs::path in_the_way = folder.path() / "data" / platform::kBundleIdentifier / "library-metadata.json";
  fs::create_directories(in_the_way);
  BridgeProcess program(GLIMBRA_BINARY, testing::fresh_folders(folder.path()));
  ASSERT_TRUE(program.started()) << program.error_output();

  const Json refused = ipc_failure(read_problem_text(kMetadataNoun, StoreProblem::OpenFailed));
  const Json entries = Json::array({Json::array({"first", {{"isFavorite", true}}})});
  EXPECT_EQ(program.ipc("metadata_set_many", {{"entries", entries}}), refused);
  EXPECT_EQ(program.ipc("metadata_set", {{"id", "first"}, {"metadata", {{"notes", "n"}}}}), refused);
  EXPECT_EQ(program.ipc("metadata_all"), ipc_success(Json::object()));

  close_program(program);
  EXPECT_TRUE(fs::is_directory(in_the_way));
}

// The program over a Glimbra folder of the test's own, killed and started again. By default the folder is in memory
// (tmpfs), where capture ids come from paths: a rename gives the capture, or every capture of a project, a new id,
// and the records must be on disk under it once the rename is answered.
class RecordsAcrossAKill : public ::testing::Test {
 protected:
  explicit RecordsAcrossAKill(const fs::path& volume = testing::kMemoryVolume) : volume_(volume) {}

  void SetUp() override {
    glimbra_ = volume_.path();
    fs::create_directories(glimbra_ / "Trip");
    for (const char* file : {"shot.png", "Trip/t.png"}) testing::write_file(glimbra_ / file, testing::png_file(3, 2));
  }

  void start() {
    program_.emplace(GLIMBRA_BINARY, testing::fresh_folders(home_.path()));
    ASSERT_TRUE(program_->started()) << program_->error_output();
    ASSERT_EQ(ipc("choose_glimbra_folder", {{"path", glimbra_.string()}})["ok"], true);
    if (!screenshots_.empty()) ASSERT_EQ(ipc("screenshots_connect", {{"path", screenshots_.string()}})["ok"], true);
    ASSERT_EQ(ipc("library_open"), ipc_success(nullptr));
  }

  Json ipc(const std::string& command, const Json& args = Json::object()) { return program_->ipc(command, args); }

  // The id of the capture at this path below the Glimbra folder once a scan lists it; empty when none does. The
  // snapshot gives paths as text, a byte that is not UTF-8 as U+FFFD.
  std::string capture_id(const std::string& relative) {
    return testing::listed_capture_id(*program_, {utf8::make_valid((glimbra_ / relative).string())});
  }

  std::string project_id(const std::string& name) { return testing::project_id_named(*program_, name); }

  // The Collection's members, as the program lists them.
  Json members_of(const std::string& collection_id) {
    const Json collections = ipc("collections_all")["value"];
    for (const Json& one : collections) {
      if (one["id"] == collection_id) return one["members"];
    }
    return Json::array();
  }

  std::string metadata_file_text() const {
    const fs::path file = home_.path() / "data" / platform::kBundleIdentifier / "library-metadata.json";
    return fs::exists(file) ? testing::read_file(file) : std::string();
  }

  testing::TempFolder home_;
  testing::TempFolder volume_;
  fs::path glimbra_;
  fs::path screenshots_;  // connected at each start when set
  std::optional<BridgeProcess> program_;
};

TEST_F(RecordsAcrossAKill, RenamedCapturesKeepTheirRecordsWhenTheProgramIsKilledRightAfterTheReply) {
  struct Case {
    std::string label;
    std::string before, after;  // the capture's path below the Glimbra folder
    std::function<Json(const std::string& capture_id)> rename;
  };
  const std::vector<Case> cases = {
      {"capture_rename", "shot.png", "renamed.png",
       [this](const std::string& id) {
         return ipc("capture_rename", {{"id", id}, {"name", "renamed"}});
       }},
      {"project_update", "Trip/t.png", "Journey/t.png",
       [this](const std::string&) {
         return ipc("project_update",
                    {{"id", project_id("Trip")}, {"name", "Journey"}, {"icon", "star"}, {"color", "blue"}});
       }},
  };
  const Json record = {{"isFavorite", true}, {"tags", {"kept"}}, {"notes", "through a kill"}};
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    start();
    const std::string id = capture_id(row.before);
    ASSERT_EQ(id.substr(0, 1), "p") << "ids from paths are what this test is about";
    ASSERT_EQ(ipc("metadata_set", {{"id", id}, {"metadata", record}})["ok"], true);
    const Json collection = ipc("collection_create", {{"name", row.label}, {"icon", "star"}, {"color", "blue"}});
    const std::string collection_id = collection["value"]["id"];
    ASSERT_EQ(ipc("collection_add", {{"id", collection_id}, {"captureIds", {id}}}), ipc_success(1));
    // The records are on disk under the old id before the rename, so only the rename's own write is tested.
    ASSERT_TRUE(testing::wait_until([&] { return metadata_file_text().find(id) != std::string::npos; }));

    ASSERT_EQ(row.rename(id)["ok"], true);
    program_->signal(SIGKILL);
    program_->wait_exit();

    start();
    const std::string new_id = capture_id(row.after);
    ASSERT_FALSE(new_id.empty());
    ASSERT_NE(new_id, id);
    const Json stored = ipc("metadata_all")["value"];
    ASSERT_TRUE(stored.contains(new_id)) << stored.dump();
    EXPECT_EQ(stored[new_id]["isFavorite"], true);
    EXPECT_EQ(stored[new_id]["tags"], Json::array({"kept"}));
    EXPECT_EQ(stored[new_id]["notes"], "through a kill");
    EXPECT_FALSE(stored.contains(id));
    bool member = false;
    const Json collections = ipc("collections_all");
    for (const Json& one : collections["value"]) {
      if (one["id"] != collection_id) continue;
      for (const Json& entry : one["members"]) member = member || entry["captureId"] == new_id;
    }
    EXPECT_TRUE(member);
    close_program(*program_);
  }
}

// A Glimbra folder whose files have ids of their own (ext4 under the temporary folder), which an editor's save
// changes. Records made for captures that had none, after the library's pass, are saved with their captures'
// places: a crash (SIGKILL once the save is on disk), then a save of each file by an editor while the program is
// closed, and the next start finds each record, and a membership alone, with its capture's new file.
class RecordsMadeSinceThePass : public RecordsAcrossAKill {
 protected:
  RecordsMadeSinceThePass() : RecordsAcrossAKill(fs::temp_directory_path()) {}
};

TEST_F(RecordsMadeSinceThePass, FollowFilesAnEditorSavedWhileTheProgramWasKilled) {
  struct Kind {
    std::string label;  // also the capture's file name
    Json record;        // none: a membership alone
  };
  const std::vector<Kind> kinds = {
      {"favourite", {{"isFavorite", true}}},
      {"tag", {{"tags", {"kept"}}}},
      {"note", {{"notes", "through a crash"}}},
      {"source", {{"sourceURL", "https://example.com/shot"}}},
      {"viewport", {{"viewport", "1440x900"}}},
      {"kind", {{"kind", "mobile"}}},
      {"lastViewed", {{"lastViewedAt", 1700000000000}}},
      {"membership", nullptr},
      // A Latin-1 name from an old archive or a share: its bytes are not UTF-8.
      {"caf\xe9", {{"notes", "a name that is not UTF-8"}, {"tags", {"kept"}}}},
  };
  // Each kind on a loose capture saved by writing a new file and renaming it over the name (most editors, rsync),
  // and on a project's capture saved by removing the file and writing it anew (a checkout, some converters).
  struct Save {
    std::string folder;
    std::function<void(const fs::path& file)> write_anew;
  };
  const std::vector<Save> saves = {
      {"",
       [](const fs::path& file) {
         testing::write_file(file.string() + ".tmp", testing::png_file(8, 6));
         fs::rename(file.string() + ".tmp", file);
       }},
      {"Trip/",
       [](const fs::path& file) {
         fs::remove(file);
         testing::write_file(file, testing::png_file(8, 6));
       }},
  };
  struct Capture {
    const Kind* kind;
    const Save* save;
    std::string path;  // below the Glimbra folder
    std::string id;
  };
  std::vector<Capture> captures;
  for (const Save& save : saves) {
    for (const Kind& kind : kinds) {
      captures.push_back({&kind, &save, save.folder + kind.label + ".png", {}});
      testing::write_file(glimbra_ / captures.back().path, testing::png_file(3, 2));
    }
  }
  start();
  for (Capture& capture : captures) {
    capture.id = capture_id(capture.path);
    ASSERT_EQ(capture.id.substr(0, 1), "f") << "file ids are what an editor's save changes";
  }
  const Json collection = ipc("collection_create", {{"name", "Kept"}, {"icon", "star"}, {"color", "blue"}});
  const std::string collection_id = collection["value"]["id"];
  Json all_ids = Json::array();
  for (const Capture& capture : captures) all_ids.push_back(capture.id);
  ASSERT_EQ(ipc("collection_add", {{"id", collection_id}, {"captureIds", all_ids}}), ipc_success(captures.size()));
  for (const Capture& capture : captures) {
    if (capture.kind->record.is_null()) continue;
    ASSERT_EQ(ipc("metadata_set", {{"id", capture.id}, {"metadata", capture.kind->record}})["ok"], true);
  }
  const auto on_disk = [&] {
    const std::string text = metadata_file_text();
    return text.empty() ? Json::object() : Json::parse(text)["captures"];
  };
  ASSERT_TRUE(testing::wait_until([&] {
    const Json saved = on_disk();
    return std::all_of(captures.begin(), captures.end(), [&](const Capture& capture) {
      return capture.kind->record.is_null() || saved.contains(capture.id);
    });
  }));
  program_->signal(SIGKILL);
  program_->wait_exit();

  for (const Capture& capture : captures) capture.save->write_anew(glimbra_ / capture.path);
  start();
  std::vector<std::string> new_ids;
  for (const Capture& capture : captures) {
    new_ids.push_back(capture_id(capture.path));
    ASSERT_NE(new_ids.back(), capture.id) << capture.path << " was written anew";
  }
  // The start's carries are done once its first pass has ended.
  ASSERT_TRUE(testing::wait_until([&] { return ipc("library_status")["value"]["isScanning"] == false; }));
  const Json stored = ipc("metadata_all")["value"];
  const Json members = members_of(collection_id);
  for (std::size_t i = 0; i < captures.size(); ++i) {
    const Capture& capture = captures[i];
    SCOPED_TRACE(capture.path);
    const bool member = std::any_of(members.begin(), members.end(),
                                    [&](const Json& entry) { return entry["captureId"] == new_ids[i]; });
    EXPECT_TRUE(member);
    EXPECT_FALSE(stored.contains(capture.id));
    if (capture.kind->record.is_null()) {
      EXPECT_FALSE(stored.contains(new_ids[i]));
      continue;
    }
    const Json kept = stored.contains(new_ids[i]) ? stored[new_ids[i]] : Json::object();
    for (const auto& [key, value] : capture.kind->record.items()) EXPECT_EQ(kept.value(key, Json()), value) << key;
  }
  close_program(*program_);
}

// Records of a capture that left without the program: deleted while it runs, or with another capture moved over its
// name while it runs (then a quit, or a kill) or while it is closed. Once the program has seen it gone, its records
// hold no place, so the next file at its name never takes them: an unrelated file there after a restart shows nothing,
// and the capture now at the name keeps its own records through an editor's save while the program is closed.
TEST_F(RecordsMadeSinceThePass, TheRecordsOfACaptureThatIsGoneStayGone) {
  enum class Way { deleted_running, moved_over_running, moved_over_closed };
  struct Row {
    Way way;
    bool newcomer_recorded;   // the capture that comes to the name has records of its own (saved anew while closed)
    std::string name, other;  // file names: the capture that leaves, and the one moved over it (or written there)
    std::string gone_id, newcomer_id;
  };
  const auto write_anew = [](const fs::path& file) {
    testing::write_file(file.string() + ".tmp", testing::png_file(9, 7));
    fs::rename(file.string() + ".tmp", file);
  };
  const auto on_disk = [&]() {
    const std::string text = metadata_file_text();
    return text.empty() ? Json::object() : Json::parse(text)["captures"];
  };
  const auto place_on_disk = [&](const std::string& id) -> std::string {
    const Json saved = on_disk();
    return saved.contains(id) ? saved[id].value("pathInLibrary", std::string()) : std::string();
  };
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed after the capture left" : "quit after the capture left");
    const fs::path folder = glimbra_ / (killed ? "killed" : "quit");
    fs::create_directories(folder);
    std::vector<Row> rows;
    for (const Way way : {Way::deleted_running, Way::moved_over_running, Way::moved_over_closed}) {
      for (const bool recorded : {false, true}) {
        // A capture with no records moved over another's name while the program is closed cannot be told from that
        // capture saved anew by an editor.
        if (way == Way::moved_over_closed && !recorded) continue;
        const std::string n = std::to_string(rows.size());
        rows.push_back({way, recorded, "r" + n + ".png", "r" + n + "-b.png", {}, {}});
      }
    }
    const std::string below = folder.filename().string() + "/";
    for (const Row& row : rows) {
      testing::write_file(folder / row.name, testing::png_file(3, 2));
      if (row.way != Way::deleted_running) testing::write_file(folder / row.other, testing::png_file(5, 4));
    }
    start();
    const Json collection = ipc("collection_create", {{"name", below}, {"icon", "star"}, {"color", "blue"}});
    const std::string collection_id = collection["value"]["id"];
    for (Row& row : rows) {
      SCOPED_TRACE(row.name);
      row.gone_id = capture_id(below + row.name);
      ASSERT_EQ(row.gone_id.substr(0, 1), "f");
      const Json record = {{"isFavorite", true}, {"tags", {"left"}}, {"notes", "the capture that left"}};
      ASSERT_EQ(ipc("metadata_set", {{"id", row.gone_id}, {"metadata", record}})["ok"], true);
      ASSERT_EQ(ipc("collection_add", {{"id", collection_id}, {"captureIds", {row.gone_id}}}), ipc_success(1));
      if (row.way == Way::deleted_running) continue;
      row.newcomer_id = capture_id(below + row.other);
      if (row.newcomer_recorded) {
        ASSERT_EQ(ipc("metadata_set", {{"id", row.newcomer_id}, {"metadata", {{"tags", {"own"}}}}})["ok"], true);
      }
    }
    for (const Row& row : rows) {
      ASSERT_TRUE(testing::wait_until([&] { return place_on_disk(row.gone_id) == below + row.name; }));
    }

    for (const Row& row : rows) {
      if (row.way == Way::deleted_running) fs::remove(folder / row.name);
      if (row.way == Way::moved_over_running) fs::rename(folder / row.other, folder / row.name);
    }
    ASSERT_EQ(ipc("library_rescan"), ipc_success(nullptr));
    // Seen gone: at once where another capture holds the name, once the window for an editor's save ends otherwise.
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      if (row.way == Way::moved_over_closed) continue;
      ASSERT_TRUE(testing::wait_until([&] { return place_on_disk(row.gone_id).empty(); }));
    }
    // A file written at a deleted capture's name once it is gone is a capture of its own, which may get records.
    for (Row& row : rows) {
      if (row.way != Way::deleted_running) continue;
      testing::write_file(folder / row.name, testing::png_file(6, 6));
      ASSERT_EQ(ipc("library_rescan"), ipc_success(nullptr));
      ASSERT_TRUE(testing::wait_until([&] {
        row.newcomer_id = capture_id(below + row.name);
        return !row.newcomer_id.empty();
      }));
      if (row.newcomer_recorded) {
        ASSERT_EQ(ipc("metadata_set", {{"id", row.newcomer_id}, {"metadata", {{"tags", {"own"}}}}})["ok"], true);
      }
    }
    for (const Row& row : rows) {
      if (row.newcomer_recorded && row.way != Way::moved_over_closed) {
        ASSERT_TRUE(testing::wait_until([&] { return place_on_disk(row.newcomer_id) == below + row.name; }));
      }
    }
    if (killed) {
      program_->signal(SIGKILL);
      program_->wait_exit();
    } else {
      close_program(*program_);
    }

    // While the program is closed: a capture moved over another's name; the newcomers saved anew by an editor.
    for (const Row& row : rows) {
      if (row.way == Way::moved_over_closed) {
        fs::rename(folder / row.other, folder / row.name);
      } else if (row.newcomer_recorded) {
        write_anew(folder / row.name);
      }
    }
    start();
    ASSERT_TRUE(testing::wait_until([&] { return ipc("library_status")["value"]["isScanning"] == false; }));
    close_program(*program_);
    for (const Row& row : rows) {
      if (row.way == Way::moved_over_closed) write_anew(folder / row.name);
    }

    start();
    ASSERT_TRUE(testing::wait_until([&] { return ipc("library_status")["value"]["isScanning"] == false; }));
    const Json stored = ipc("metadata_all")["value"];
    const Json members = members_of(collection_id);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name + (row.newcomer_recorded ? ", with records of its own" : ", without records"));
      const std::string now = capture_id(below + row.name);
      ASSERT_FALSE(now.empty());
      ASSERT_NE(now, row.gone_id);
      const Json kept = stored.contains(now) ? stored[now] : Json::object();
      EXPECT_EQ(kept.value("tags", Json::array()), row.newcomer_recorded ? Json::array({"own"}) : Json::array());
      EXPECT_FALSE(kept.value("isFavorite", false));
      EXPECT_FALSE(std::any_of(members.begin(), members.end(), [&](const Json& m) { return m["captureId"] == now; }));
    }
    close_program(*program_);
  }
}

// A Glimbra folder and a Screenshots folder on one disk, where files have ids of their own and keep them through a
// move from one folder into the other. The program runs over both; what it lists is read from both sources.
class RecordsAcrossTheFolders : public RecordsMadeSinceThePass {
 protected:
  void SetUp() override {
    RecordsMadeSinceThePass::SetUp();
    screenshots_ = screenshots_folder_.path();
  }

  // The captures both sources list now.
  Json listed_now() {
    Json all = Json::array();
    const Json library = ipc("library_snapshot")["value"]["result"];
    if (library.is_object()) all.insert(all.end(), library["captures"].begin(), library["captures"].end());
    const Json shots = ipc("screenshots_state")["value"];
    if (shots.contains("captures")) all.insert(all.end(), shots["captures"].begin(), shots["captures"].end());
    return all;
  }

  // The capture listed at this path now; null when none is.
  Json listed_at(const fs::path& path) {
    for (const Json& capture : listed_now()) {
      if (capture["path"] == path.string()) return capture;
    }
    return Json();
  }

  // Asks both libraries for a pass, for changes made to their folders.
  void rescan_both() {
    ASSERT_EQ(ipc("library_rescan"), ipc_success(nullptr));
    ASSERT_EQ(ipc("screenshots_sync")["ok"], true);
  }

  // The record the program keeps for the capture; an empty object when it keeps none.
  Json record_of(const std::string& id) {
    const Json all = ipc("metadata_all")["value"];
    return all.contains(id) ? all[id] : Json::object();
  }

  // Waits until the Glimbra folder has been read and no pass of it runs, and the Screenshots folder has been read
  // once more: what their passes tell the records is done by then.
  void wait_until_idle() {
    ASSERT_EQ(ipc("screenshots_sync")["ok"], true);
    ASSERT_TRUE(testing::wait_until([&] {
      const Json status = ipc("library_status")["value"];
      return !status["lastScannedAt"].is_null() && status["isScanning"] == false;
    }));
  }

  // Runs the checks while the program runs, then after a quit and a start, and quits.
  void expect_now_and_after_a_restart(const std::function<void(const char* when)>& expect) {
    expect(", while running");
    close_program(*program_);
    start();
    wait_until_idle();
    expect(", after a restart");
    close_program(*program_);
  }

  testing::TempFolder screenshots_folder_{fs::temp_directory_path()};
};

// Two names of one file (a hard link): both in the Glimbra folder, or one in each folder. One name has the file's id,
// the other an id of its path. Each gets records of its own, then an editor saves one of them while the program runs
// (a new file renamed over the name, or the name deleted and written anew a moment later): the saved name keeps its
// records, its twin keeps its own, and so they stay after a restart. The same for a name whose twin went earlier.
TEST_F(RecordsAcrossTheFolders, AnEditorsSaveOfEitherNameOfAFileKeepsEachNamesRecords) {
  enum class Save { rename_over, delete_then_write };
  struct Row {
    bool across;         // one name in each folder, else both in the Glimbra folder
    bool path_id_saved;  // the name with an id of its path is saved, else the one with the file's id
    Save save;
    bool twin_went;     // the other name was deleted before the save
    fs::path names[2];  // the Glimbra folder's name, then the other
    std::string ids[2];
    int saved = 0;  // which name is saved
    std::string label;
  };
  std::vector<Row> rows;
  const auto add = [&](bool across, bool path_id_saved, Save save, bool twin_went) {
    const std::string n = std::to_string(rows.size());
    Row row{across,
            path_id_saved,
            save,
            twin_went,
            {glimbra_ / ("u" + n + ".png"), (across ? screenshots_ : glimbra_) / ("v" + n + ".png")}};
    row.label = std::string(across ? "one name in each folder" : "both names in the Glimbra folder") + ", the " +
                (path_id_saved ? "path-id" : "file-id") + " name saved by " +
                (save == Save::rename_over ? "a rename over it" : "delete then write") +
                (twin_went ? ", its twin gone earlier" : "");
    testing::write_file(row.names[0], testing::png_file(3, 2));
    fs::create_hard_link(row.names[0], row.names[1]);
    rows.push_back(std::move(row));
  };
  for (const bool across : {false, true}) {
    for (const bool path_id_saved : {true, false}) {
      for (const Save save : {Save::rename_over, Save::delete_then_write}) add(across, path_id_saved, save, false);
    }
  }
  add(false, true, Save::rename_over, true);
  add(true, true, Save::delete_then_write, true);
  const auto notes_for = [](const Row& row, int name) { return "name " + row.names[name].filename().string(); };
  const std::string saved_bytes = testing::png_file(9, 7);
  const auto saved_as_new = [&](const Row& row) {
    const Json capture = listed_at(row.names[row.saved]);
    return capture.is_object() && capture["fileSize"] == saved_bytes.size();
  };

  start();
  for (Row& row : rows) {
    SCOPED_TRACE(row.label);
    for (int k = 0; k < 2; ++k) row.ids[k] = testing::listed_capture_id(*program_, {row.names[k].string()});
    ASSERT_NE(row.ids[0].substr(0, 1), row.ids[1].substr(0, 1)) << "one name has the file's id, the other its path's";
    const int path_id_name = row.ids[0][0] == 'p' ? 0 : 1;
    row.saved = row.path_id_saved ? path_id_name : 1 - path_id_name;
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(ipc("metadata_set", {{"id", row.ids[k]}, {"metadata", {{"notes", notes_for(row, k)}}}})["ok"], true);
    }
  }
  for (const Row& row : rows) {
    if (row.twin_went) fs::remove(row.names[1 - row.saved]);
  }
  rescan_both();
  ASSERT_TRUE(testing::wait_until([&] {
    return std::none_of(rows.begin(), rows.end(), [&](const Row& row) {
      return row.twin_went && listed_at(row.names[1 - row.saved]).is_object();
    });
  }));

  // The deleted names are seen gone in one pass and written anew before the next.
  for (const Row& row : rows) {
    const fs::path& name = row.names[row.saved];
    if (row.save == Save::rename_over) {
      testing::write_file(name.string() + ".new", saved_bytes);
      fs::rename(name.string() + ".new", name);
    } else {
      fs::remove(name);
    }
  }
  rescan_both();
  ASSERT_TRUE(testing::wait_until([&] {
    return std::none_of(rows.begin(), rows.end(), [&](const Row& row) {
      return row.save == Save::delete_then_write && listed_at(row.names[row.saved]).is_object();
    });
  }));
  for (const Row& row : rows) {
    if (row.save == Save::delete_then_write) testing::write_file(row.names[row.saved], saved_bytes);
  }
  rescan_both();
  ASSERT_TRUE(testing::wait_until([&] { return std::all_of(rows.begin(), rows.end(), saved_as_new); }));
  wait_until_idle();

  const auto expect_own_records = [&](const char* when) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.label + when);
      const std::string saved_id = testing::listed_capture_id(*program_, {row.names[row.saved].string()});
      EXPECT_EQ(record_of(saved_id).value("notes", ""), notes_for(row, row.saved));
      if (row.twin_went) continue;
      const int twin = 1 - row.saved;
      const std::string twin_id = testing::listed_capture_id(*program_, {row.names[twin].string()});
      EXPECT_EQ(twin_id, row.ids[twin]);
      EXPECT_EQ(record_of(twin_id).value("notes", ""), notes_for(row, twin));
    }
  };
  expect_now_and_after_a_restart(expect_own_records);
}

// A capture moved over another capture's name while the program runs, as a file manager's "Replace" does, from the
// Screenshots folder into the Glimbra folder or one of its projects, or the other way: the moved capture keeps its own
// records (or has none), and never shows those of the capture it replaced, nor after a restart. The same move within
// one folder shows the same.
TEST_F(RecordsAcrossTheFolders, ACaptureMovedOverAnotherFromTheOtherFolderKeepsItsOwnRecords) {
  struct Row {
    std::string label;
    fs::path from, over;  // where the moved capture lay, and the name of the capture it replaces
    bool moved_recorded;  // the moved capture has records of its own
    std::string moved_id, replaced_id;
  };
  const std::vector<std::pair<std::string, std::pair<fs::path, fs::path>>> moves = {
      {"Screenshots folder to the Glimbra folder", {screenshots_, glimbra_}},
      {"Glimbra folder to the Screenshots folder", {glimbra_, screenshots_}},
      {"Screenshots folder to a project", {screenshots_, glimbra_ / "Trip"}},
      {"within the Glimbra folder", {glimbra_, glimbra_}},
      {"within the Screenshots folder", {screenshots_, screenshots_}},
  };
  std::vector<Row> rows;
  for (const auto& [label, folders] : moves) {
    for (const bool moved_recorded : {false, true}) {
      const std::string n = std::to_string(rows.size());
      rows.push_back({label + (moved_recorded ? ", with records of its own" : ", without records"),
                      folders.first / ("moved" + n + ".png"), folders.second / ("replaced" + n + ".png"),
                      moved_recorded});
      testing::write_file(rows.back().from, testing::png_file(4, 3));
      testing::write_file(rows.back().over, testing::png_file(3, 2));
    }
  }
  const Json replaced_record = {{"isFavorite", true}, {"tags", {"replaced"}}, {"notes", "the replaced capture"}};
  const Json own_record = {{"tags", {"own"}}, {"notes", "the moved capture"}};
  const auto on_disk = [&] {
    const std::string text = metadata_file_text();
    return text.empty() ? Json::object() : Json::parse(text)["captures"];
  };

  start();
  const Json collection = ipc("collection_create", {{"name", "Replaced"}, {"icon", "star"}, {"color", "blue"}});
  const std::string collection_id = collection["value"]["id"];
  for (Row& row : rows) {
    SCOPED_TRACE(row.label);
    row.moved_id = testing::listed_capture_id(*program_, {row.from.string()});
    row.replaced_id = testing::listed_capture_id(*program_, {row.over.string()});
    ASSERT_EQ(row.moved_id.substr(0, 1), "f");
    ASSERT_EQ(row.replaced_id.substr(0, 1), "f");
    ASSERT_EQ(ipc("metadata_set", {{"id", row.replaced_id}, {"metadata", replaced_record}})["ok"], true);
    ASSERT_EQ(ipc("collection_add", {{"id", collection_id}, {"captureIds", {row.replaced_id}}}), ipc_success(1));
    if (row.moved_recorded) {
      ASSERT_EQ(ipc("metadata_set", {{"id", row.moved_id}, {"metadata", own_record}})["ok"], true);
    }
  }

  for (const Row& row : rows) fs::rename(row.from, row.over);
  rescan_both();
  // Both folders read since the moves, and each replaced capture seen gone: its record keeps no place. Where the
  // moved capture took its records instead, the rows below tell.
  EXPECT_TRUE(testing::wait_until([&] {
    const Json saved = on_disk();
    return std::all_of(rows.begin(), rows.end(), [&](const Row& row) {
      const bool placed = saved.contains(row.replaced_id) && saved[row.replaced_id].contains("pathInLibrary");
      return !placed && !listed_at(row.from).is_object() && listed_at(row.over).value("id", "") == row.moved_id;
    });
  }));
  wait_until_idle();

  const auto expect_own_records = [&](const char* when) {
    const Json members = members_of(collection_id);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.label + when);
      const std::string now = testing::listed_capture_id(*program_, {row.over.string()});
      EXPECT_EQ(now, row.moved_id);
      const Json kept = record_of(now);
      EXPECT_EQ(kept.value("tags", Json::array()), row.moved_recorded ? Json::array({"own"}) : Json::array());
      EXPECT_EQ(kept.value("notes", ""), row.moved_recorded ? "the moved capture" : "");
      EXPECT_FALSE(kept.value("isFavorite", false));
      EXPECT_FALSE(std::any_of(members.begin(), members.end(), [&](const Json& m) { return m["captureId"] == now; }));
    }
    for (const Json& capture : listed_now()) {
      EXPECT_NE(record_of(capture["id"]).value("notes", ""), "the replaced capture") << capture["path"];
    }
  };
  expect_now_and_after_a_restart(expect_own_records);
}

}  // namespace
}  // namespace glimbra
