// The program from start to exit through its test bridge, over fresh folders of the test's own: the
// launch state the page sees, onboarding across a restart, unusable folders, and saving on SIGTERM/SIGINT.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fileops/move_journal.h"
#include "settings/folder_choice.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "stores/store_file.h"
#include "support/bridge_process.h"
#include "support/program_folders.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeProcess;
using testing::fresh_folders;
using testing::ipc_failure;
using testing::ipc_success;

// Each test gets a fresh root from TempFolderTest; started with fresh_folders(root), the program
// is expected to keep settings.json under config() and its stores, such as rules.json and
// library-metadata.json, under data().
class Startup : public testing::TempFolderTest {
 protected:
  fs::path config() const { return root / "config" / "com.glimapp.GlimbraPro"; }
  fs::path data() const { return root / "data" / "com.glimapp.GlimbraPro"; }

  // Closes the program the way the window's close does and checks that it ended well.
  static void close(BridgeProcess& program) {
    program.post("/window/close");
    // Exit status 0 is the clean end; on failure the program's error output is printed beside it.
    EXPECT_EQ(program.wait_exit(), 0) << program.error_output();
  }
};

// Builds the whole expected launch_state reply, so one EXPECT_EQ checks every field together:
// settings as settings_to_json writes them, the onboarding flag, and a folder status that is null
// while no folder is set, or "available" or "missing".
Json launch_reply(const Settings& settings, bool seen, Json folder_status) {
  return ipc_success(
      Json{{"settings", settings_to_json(settings)}, {"productOnboardingSeen", seen}, {"folderStatus", folder_status}});
}

TEST_F(Startup, FirstStartThenOnboardingAndAFolderSurviveARestart) {
  const fs::path folder = root / "home" / "Glimbra";
  // The folder must exist before it is chosen; it is removed again at the end to turn its status
  // to "missing".
  fs::create_directories(folder);
  {
    // Held in its own block so this program has closed and saved before the second one starts on
    // the same folders.
    BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
    ASSERT_TRUE(program.started()) << program.error_output();
    EXPECT_EQ(program.ipc("launch_state"), launch_reply(Settings{}, false, nullptr));
    // A first start must leave both folders absent: reading the launch state and the defaults
    // creates nothing on disk.
    EXPECT_FALSE(fs::exists(config())) << "a first start writes no settings";
    EXPECT_FALSE(fs::exists(data())) << "set-up writes no store";

    EXPECT_EQ(program.ipc("complete_product_onboarding"), ipc_success(nullptr));
    Settings onboarded;
    onboarded.product_onboarding_seen = true;
    // Completing onboarding shows up twice, in the settings and in the reply's own flag.
    EXPECT_EQ(program.ipc("launch_state"), launch_reply(onboarded, true, nullptr));
    EXPECT_EQ(program.ipc("choose_glimbra_folder", {{"path", folder.string()}, {"fromSetup", true}})["ok"], true);
    close(program);
  }
  // The second start must read back what the first one saved.
  BridgeProcess again(GLIMBRA_BINARY, fresh_folders(root));
  ASSERT_TRUE(again.started()) << again.error_output();
  Settings set_up;
  set_up.product_onboarding_seen = true;
  set_up.glimbra_folder = folder.string();
  set_up.folder_setup_completed = true;
  // No call here sets this flag; the test requires choosing a folder from set-up to leave it true.
  set_up.screenshots_disconnected = true;
  EXPECT_EQ(again.ipc("launch_state"), launch_reply(set_up, true, "available"));
  // Removing the folder while the program runs must change the next launch_state, so the folder
  // status is looked up on each call, not only at start.
  fs::remove(folder);
  EXPECT_EQ(again.ipc("launch_state"), launch_reply(set_up, true, "missing"));

  EXPECT_EQ(again.ipc("reset_onboarding"), ipc_success(nullptr));
  Settings reset;
  reset.product_onboarding_seen = false;
  reset.screenshots_disconnected = true;
  // Resetting clears the folder and its set-up flag along with onboarding, but
  // screenshots_disconnected stays true.
  EXPECT_EQ(again.ipc("launch_state"), launch_reply(reset, false, nullptr));
  close(again);
}

// With a folder at the settings path, the program still starts, but launch_state fails with the
// OpenFailed text, and a change that would save settings fails too; the folder is neither removed
// nor set aside.
TEST_F(Startup, UnreadableSettingsStartTheProgramAndFailTheLaunchState) {
  // A folder where settings.json should be cannot be read as a file.
  fs::create_directories(config() / "settings.json");
  BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
  ASSERT_TRUE(program.started()) << program.error_output();
  EXPECT_EQ(program.ipc("launch_state"),
            (Json{{"ok", false}, {"error", read_problem_text(kSettingsNoun, StoreProblem::OpenFailed)}}));
  EXPECT_EQ(program.ipc("complete_product_onboarding")["ok"], false);
  EXPECT_TRUE(fs::is_directory(config() / "settings.json"));
  close(program);
}

// Text that does not parse is moved out of the way at start, into exactly one copy under the
// "settings" name, and the program then behaves as on a first start.
TEST_F(Startup, ASettingsFileThatDoesNotParseIsSetAsideAtStart) {
  fs::create_directories(config());
  testing::write_file(config() / "settings.json", "{not json");
  BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
  ASSERT_TRUE(program.started()) << program.error_output();
  EXPECT_FALSE(fs::exists(config() / "settings.json"));
  EXPECT_EQ(testing::set_aside_copies(config(), "settings").size(), 1u);
  EXPECT_EQ(program.ipc("launch_state"), launch_reply(Settings{}, false, nullptr));
  close(program);
}

// A file the program could not read whole is kept as it was and the page is told, whichever file it is and whatever
// is wrong with it; a start with settings that had to be set aside reaches set-up.
TEST_F(Startup, AFileThatDoesNotReadWholeIsKeptAndSaid) {
  // Shared fields of every rule; r2 gives isEnabled as a string and r3 has another condition kind,
  // and the case expects only two of the four to read, r4 among them since deleting it succeeds.
  const std::string rule_head = R"({"name":"R","action":{"kind":"favourite"},"createdAt":5,"activeFrom":0,)";
  const std::string rules_text = R"({"version":1,"rules":[)" + rule_head +
                                 R"("id":"r1","isEnabled":true,"condition":{"kind":"isScreenshot"}},)" + rule_head +
                                 R"("id":"r2","isEnabled":"yes","condition":{"kind":"isScreenshot"}},)" + rule_head +
                                 R"("id":"r3","isEnabled":true,"condition":{"kind":"takenAtNight"}},)" + rule_head +
                                 R"("id":"r4","isEnabled":false,"condition":{"kind":"isScreenshot"}}]})";
  // Left open inside the folder string, so each settings case ends it its own way: with a NUL
  // escape, or with a closing quote and padding.
  const std::string folder_head = "{\"glimbraFolder\":\"" + (root / "home").string();
  // A valid metadata store; one case cuts it to its first 40 bytes, another gives "captures" a
  // second time before the closing brace.
  const std::string records = R"({"version":1,"captures":{"abc":{"isFavorite":true,"tags":["t"]}},"projects":{}})";
  // A change that saves the store, for a file that is copied only before its first save.
  const auto delete_rule = [](BridgeProcess& program) {
    const Json rules = program.ipc("rules_all");
    ASSERT_EQ(rules["value"].size(), 2u) << rules;
    ASSERT_EQ(program.ipc("rules_delete", {{"id", "r4"}}), ipc_success(nullptr));
  };
  // Setting a record for "def" makes the metadata store save.
  const auto set_record = [](BridgeProcess& program) {
    ASSERT_EQ(program.ipc("metadata_set", {{"id", "def"}, {"metadata", {{"notes", "n"}}}})["ok"], true);
  };
  // store_name is the name the set-aside copies take; said is the one notice stores_status must
  // report.
  struct Case {
    std::string name;
    fs::path file;
    std::string text;
    std::string store_name;
    std::string said;
    std::function<void(BridgeProcess&)> save = {};  // set: the file stays in place and is copied before this save
    std::uintmax_t sparse_size = 0;                 // set: the file is made this large without writing its blocks
  };
  // The first case pads with kMaxSettingsBytes spaces, so the whole text exceeds the limit by at
  // least the length of its head. The 23-byte string is the 22 bytes of {"appearance":"light"}
  // plus a NUL, which the length argument keeps. The 300 MB case is made sparse and is refused by
  // size.
  const std::vector<Case> cases = {
      {"settings past 1 MiB", config() / "settings.json",
       folder_head + R"(","folderSetupCompleted":true,"productOnboardingSeen":true,"pad":")" +
           std::string(kMaxSettingsBytes, ' ') + "\"}",
       "settings", settings_too_large_text()},
      {"settings naming a folder with a NUL", config() / "settings.json",
       folder_head + R"(\u0000/x","folderSetupCompleted":true,"productOnboardingSeen":true})", "settings",
       settings_set_aside_text()},
      {"settings with a NUL after them", config() / "settings.json", std::string("{\"appearance\":\"light\"}\0", 23),
       "settings", settings_set_aside_text()},
      {"rules that do not all read", data() / "rules.json", rules_text, "rules", dropped_entries_text(kRulesNoun),
       delete_rule},
      {"a move journal cut short", data() / "move-journal.json", R"({"moves":[{"source":"/a",)", "move-journal",
       fileops::move_journal_set_aside_text()},
      {"records cut short", data() / "library-metadata.json", records.substr(0, 40), "library-metadata",
       *store_file_notice(kMetadataNoun, StoreFileState::SetAside)},
      {"collections that are not UTF-8", data() / "collections.json", "{\"collections\":[],\"x\":\"\xC3\x28\"}",
       "collections", *store_file_notice(kCollectionsNoun, StoreFileState::SetAside)},
      {"rules holding a number beyond any double", data() / "rules.json", R"({"rules":[],"x":1e400})", "rules",
       *store_file_notice(kRulesNoun, StoreFileState::SetAside)},
      {"records whose captures are given again", data() / "library-metadata.json",
       records.substr(0, records.size() - 1) + R"(,"captures":{}})", "library-metadata",
       dropped_entries_text(kMetadataNoun), set_record},
      {"records of 300 MB",
       data() / "library-metadata.json",
       records,
       "library-metadata",
       *store_file_notice(kMetadataNoun, StoreFileState::TooLarge),
       {},
       300'000'000},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    // Each case starts from an empty root, so no earlier case's copies can be counted.
    fs::remove_all(root);
    fs::create_directories(root / "home");
    fs::create_directories(one.file.parent_path());
    testing::write_file(one.file, one.text);
    // Grows the file without writing its blocks, so the size the program sees is 300'000'000.
    if (one.sparse_size != 0) fs::resize_file(one.file, one.sparse_size);
    BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
    ASSERT_TRUE(program.started()) << program.error_output();
    const bool settings = one.store_name == "settings";
    // Settings that were set aside must leave the launch state at its defaults.
    if (settings) EXPECT_EQ(program.ipc("launch_state"), launch_reply(Settings{}, false, nullptr));
    // Exactly one notice, the case's own.
    EXPECT_EQ(program.ipc("stores_status"), ipc_success(Json::array({one.said})));
    if (one.save) {
      EXPECT_TRUE(testing::set_aside_copies(one.file.parent_path(), one.store_name).empty())
          << "kept only before a save";
      one.save(program);
      // Polled rather than checked once, since the test does not take the copy to exist by the
      // time the save's reply comes back.
      EXPECT_TRUE(testing::wait_until(
          [&] { return !testing::set_aside_copies(one.file.parent_path(), one.store_name).empty(); }));
    } else {
      // Without a save, the file is moved away at start rather than left in place.
      EXPECT_FALSE(fs::exists(one.file));
    }
    const auto kept = testing::set_aside_copies(one.file.parent_path(), one.store_name);
    ASSERT_EQ(kept.size(), 1u);
    // The sparse copy is checked by size alone; every other copy must match the planted text byte
    // for byte.
    if (one.sparse_size != 0) {
      EXPECT_EQ(fs::file_size(kept[0]), one.sparse_size);
    } else {
      EXPECT_EQ(testing::read_file(kept[0]), one.text);
    }
    if (settings) {
      // Neither door lets such a path back in.
      const std::string with_nul = (root / "home").string() + std::string(1, '\0') + "x";
      EXPECT_EQ(program.ipc("choose_glimbra_folder", {{"path", with_nul}, {"fromSetup", true}}),
                ipc_failure(std::string(kFolderMissingText)));
    }
    close(program);
  }
}

// A move journal that cannot be read as a file is set aside unread and said, never removed; a FIFO in its place
// does not hold the start up.
TEST_F(Startup, AMoveJournalThatCannotBeReadIsSetAsideAndSaid) {
  // make plants something other than a regular file at the journal's path; kept_as_made checks
  // that the set-aside copy is that same thing, unchanged.
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> kept_as_made;
  };
  const std::vector<Case> cases = {
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
       [](const fs::path& path) { return fs::is_fifo(path); }},
      {"a folder",
       [](const fs::path& path) {
         fs::create_directory(path);
         testing::write_file(path / "inside", "kept");
       },
       [](const fs::path& path) { return testing::read_file(path / "inside") == "kept"; }},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(root);
    fs::create_directories(data());
    one.make(data() / "move-journal.json");
    BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
    ASSERT_TRUE(program.started()) << program.error_output();
    EXPECT_EQ(program.ipc("stores_status"), ipc_success(Json::array({fileops::move_journal_set_aside_text()})));
    // symlink_status looks at the entry itself, so nothing at all may be left at the journal's
    // name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(data() / "move-journal.json")));
    const auto kept = testing::set_aside_copies(data(), "move-journal");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(one.kept_as_made(kept[0]));
    close(program);
  }
}

TEST_F(Startup, AChangeMadeJustBeforeASignalIsOnDiskAfterwards) {
  // A record is saved and the signal comes straight after; exit status 0 and the record on disk
  // show the pending change was written before the program ended.
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    fs::remove_all(root);
    BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
    ASSERT_TRUE(program.started()) << program.error_output();
    Json record = {{"isFavorite", true}, {"tags", {"signal"}}, {"notes", "kept"}};
    ASSERT_EQ(program.ipc("metadata_set", {{"id", "abc123"}, {"metadata", record}})["ok"], true);
    program.signal(signal_number);
    EXPECT_EQ(program.wait_exit(), 0) << program.error_output();
    // Parsed without exceptions; the notes value in the file is what this case depends on.
    Json saved = Json::parse(testing::read_file(data() / "library-metadata.json"), nullptr, false);
    EXPECT_EQ(saved["captures"]["abc123"]["notes"], "kept") << saved;
  }
}

}  // namespace
}  // namespace glimbra
