// The program from start to exit through its test bridge, over fresh folders of the test's own: the
// launch state the page sees, onboarding across a restart, unusable folders, and saving on SIGTERM/SIGINT.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "stores/store_file.h"
#include "support/bridge_process.h"
#include "support/program_folders.h"
#include "support/temp_folder.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeProcess;
using testing::fresh_folders;
using testing::ipc_success;

class Startup : public testing::TempFolderTest {
 protected:
  fs::path config() const { return root / "config" / "com.glimapp.GlimbraPro"; }
  fs::path data() const { return root / "data" / "com.glimapp.GlimbraPro"; }

  // Closes the program the way the window's close does and checks that it ended well.
  static void close(BridgeProcess& program) {
    program.post("/window/close");
    EXPECT_EQ(program.wait_exit(), 0) << program.error_output();
  }
};

Json launch_reply(const Settings& settings, bool seen, Json folder_status) {
  return ipc_success(
      Json{{"settings", settings_to_json(settings)}, {"productOnboardingSeen", seen}, {"folderStatus", folder_status}});
}

TEST_F(Startup, FirstStartThenOnboardingAndAFolderSurviveARestart) {
  const fs::path folder = root / "home" / "Glimbra";
  fs::create_directories(folder);
  {
    BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
    ASSERT_TRUE(program.started()) << program.error_output();
    EXPECT_EQ(program.ipc("launch_state"), launch_reply(Settings{}, false, nullptr));
    EXPECT_FALSE(fs::exists(config())) << "a first start writes no settings";
    EXPECT_FALSE(fs::exists(data())) << "set-up writes no store";

    EXPECT_EQ(program.ipc("complete_product_onboarding"), ipc_success(nullptr));
    Settings onboarded;
    onboarded.product_onboarding_seen = true;
    EXPECT_EQ(program.ipc("launch_state"), launch_reply(onboarded, true, nullptr));
    EXPECT_EQ(program.ipc("choose_glimbra_folder", {{"path", folder.string()}, {"fromSetup", true}})["ok"], true);
    close(program);
  }
  BridgeProcess again(GLIMBRA_BINARY, fresh_folders(root));
  ASSERT_TRUE(again.started()) << again.error_output();
  Settings set_up;
  set_up.product_onboarding_seen = true;
  set_up.glimbra_folder = folder.string();
  set_up.folder_setup_completed = true;
  set_up.screenshots_disconnected = true;
  EXPECT_EQ(again.ipc("launch_state"), launch_reply(set_up, true, "available"));
  fs::remove(folder);
  EXPECT_EQ(again.ipc("launch_state"), launch_reply(set_up, true, "missing"));

  EXPECT_EQ(again.ipc("reset_onboarding"), ipc_success(nullptr));
  Settings reset;
  reset.product_onboarding_seen = false;
  reset.screenshots_disconnected = true;
  EXPECT_EQ(again.ipc("launch_state"), launch_reply(reset, false, nullptr));
  close(again);
}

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

TEST_F(Startup, ASettingsFileThatDoesNotParseIsSetAsideAtStart) {
  fs::create_directories(config());
  testing::write_file(config() / "settings.json", "{not json");
  BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
  ASSERT_TRUE(program.started()) << program.error_output();
  EXPECT_FALSE(fs::exists(config() / "settings.json"));
  int set_aside = 0;
  for (const auto& entry : fs::directory_iterator(config())) {
    set_aside += entry.path().filename().string().starts_with("settings.corrupt-");
  }
  EXPECT_EQ(set_aside, 1);
  EXPECT_EQ(program.ipc("launch_state"), launch_reply(Settings{}, false, nullptr));
  close(program);
}

TEST_F(Startup, AChangeMadeJustBeforeASignalIsOnDiskAfterwards) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal_number);
    fs::remove_all(root);
    BridgeProcess program(GLIMBRA_BINARY, fresh_folders(root));
    ASSERT_TRUE(program.started()) << program.error_output();
    Json record = {{"isFavorite", true}, {"tags", {"signal"}}, {"notes", "kept"}};
    ASSERT_EQ(program.ipc("metadata_set", {{"id", "abc123"}, {"metadata", record}})["ok"], true);
    program.signal(signal_number);
    EXPECT_EQ(program.wait_exit(), 0) << program.error_output();
    Json saved = Json::parse(testing::read_file(data() / "library-metadata.json"), nullptr, false);
    EXPECT_EQ(saved["captures"]["abc123"]["notes"], "kept") << saved;
  }
}

}  // namespace
}  // namespace glimbra
