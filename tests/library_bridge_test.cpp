// The library and Screenshots commands through the program's test bridge, over folders of the test's own:
// the events of open, rescan and close in order, a Glimbra folder that goes away and comes back, and the
// Screenshots source connected, synced, lost, reconnected and disconnected.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/bridge_events.h"
#include "support/bridge_process.h"
#include "support/capture_fixtures.h"
#include "support/program_folders.h"
#include "support/temp_folder.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeEvents;
using testing::BridgeProcess;
using testing::ipc_failure;
using testing::ipc_success;

Json event(const char* name, Json payload) { return Json{{"event", name}, {"payload", std::move(payload)}}; }

class LibraryBridge : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    glimbra_ = root / "home" / "Glimbra";
    fs::create_directories(glimbra_ / "Trip");
    testing::write_file((glimbra_ / "a.png").string(), testing::png_file(4, 3));
    testing::write_file((glimbra_ / "Trip" / "b.jpg").string(), testing::jpeg_file(2, 2));
    program_.emplace(GLIMBRA_BINARY, testing::fresh_folders(root));
    ASSERT_TRUE(program_->started()) << program_->error_output();
    events_.emplace(program_->url(), program_->token());
    ASSERT_TRUE(events_->connected());
    ASSERT_EQ(ipc("choose_glimbra_folder", {{"path", glimbra_.string()}})["ok"], true);
  }
  void TearDown() override {
    events_.reset();
    program_->post("/window/close");
    EXPECT_EQ(program_->wait_exit(), 0) << program_->error_output();
    TempFolderTest::TearDown();
  }

  Json ipc(const std::string& command, const Json& args = Json::object()) { return program_->ipc(command, args); }

  // The next `count` events after the ones already looked at (fewer when they do not come).
  std::vector<Json> next_events(size_t count) {
    std::vector<Json> fresh = events_->after(seen_, count);
    if (fresh.size() > count) fresh.resize(count);
    seen_ += fresh.size();
    return fresh;
  }

  // Waits until an event with this name arrives; the events up to it.
  std::vector<Json> until(const std::string& name) {
    std::vector<Json> taken;
    for (;;) {
      std::vector<Json> one = next_events(1);
      if (one.empty()) {
        ADD_FAILURE() << "no " << name << " event came; all: " << Json(events_->all()).dump();
        return taken;
      }
      taken.insert(taken.end(), one.begin(), one.end());
      if (one.back()["event"] == name) return taken;
    }
  }

  Json settings_file() {
    return Json::parse(testing::read_file(root / "config" / "com.glimapp.GlimbraPro" / "settings.json"));
  }

  fs::path glimbra_;
  std::optional<BridgeProcess> program_;
  std::optional<BridgeEvents> events_;
  size_t seen_ = 0;
};

TEST_F(LibraryBridge, OpenSnapshotRescanAndCloseInOrder) {
  EXPECT_EQ(ipc("library_snapshot"), ipc_failure("The library is not open."));
  EXPECT_EQ(ipc("library_open"), ipc_success(nullptr));
  EXPECT_EQ(next_events(3), (std::vector<Json>{event("library-scanning", true), event("library-scanning", false),
                                               event("library-changed", 1)}));

  const Json snapshot = ipc("library_snapshot");
  EXPECT_EQ(snapshot["value"]["revision"], 1);
  EXPECT_EQ(snapshot["value"]["rootFriendlyPath"], "Glimbra");
  EXPECT_EQ(snapshot["value"]["result"]["captures"].size(), 2u);
  EXPECT_EQ(snapshot["value"]["result"]["projects"][0]["name"], "Trip");

  // The same folder again leaves the running library alone: no new pass.
  EXPECT_EQ(ipc("library_open"), ipc_success(nullptr));
  EXPECT_EQ(ipc("library_rescan"), ipc_success(nullptr));
  EXPECT_EQ(next_events(2), (std::vector<Json>{event("library-scanning", true), event("library-scanning", false)}));
  EXPECT_EQ(ipc("library_snapshot")["value"]["revision"], 1);

  EXPECT_EQ(ipc("library_status")["value"]["captureCount"], 2);
  EXPECT_EQ(ipc("library_close"), ipc_success(nullptr));
  EXPECT_EQ(ipc("library_status")["value"]["isOpen"], false);
  EXPECT_EQ(ipc("library_rescan"), ipc_failure("The library is not open."));
  EXPECT_EQ(ipc("library_close"), ipc_success(nullptr));
}

TEST_F(LibraryBridge, AGlimbraFolderThatGoesAwayAndComesBack) {
  ASSERT_EQ(ipc("library_open"), ipc_success(nullptr));
  next_events(3);
  const fs::path aside = root / "aside";
  fs::rename(glimbra_, aside);
  // The watcher sees the folder go; a rescan would find the same.
  const std::vector<Json> lost = until("library-unavailable");
  EXPECT_EQ(lost.back(), event("library-unavailable", nullptr));
  EXPECT_EQ(ipc("folder_status", {{"path", glimbra_.string()}}), ipc_success("missing"));
  // The page still has the last picture to show.
  EXPECT_EQ(ipc("library_snapshot")["value"]["result"]["captures"].size(), 2u);

  fs::rename(aside, glimbra_);
  testing::write_file((glimbra_ / "new.png").string(), testing::png_file(1, 1));
  EXPECT_EQ(ipc("folder_status", {{"path", glimbra_.string()}}), ipc_success("available"));
  ASSERT_EQ(ipc("library_rescan"), ipc_success(nullptr));
  until("library-changed");
  EXPECT_EQ(ipc("library_snapshot")["value"]["result"]["captures"].size(), 3u);
  EXPECT_TRUE(ipc("library_status")["value"]["lastScannedAt"].is_number_integer());
}

TEST_F(LibraryBridge, ScreenshotsConnectSyncLoseReconnectDisconnect) {
  const fs::path pictures = root / "home" / "Pictures";
  const fs::path shots = root / "Shots";
  fs::create_directories(shots);
  testing::write_file((shots / "one.png").string(), testing::png_file(2, 2));
  const std::string overlap =
      "The Glimbra folder and the Screenshots folder must be separate folders, with neither one inside the other, "
      "so no capture is counted twice. Please choose another folder.";

  EXPECT_EQ(ipc("screenshots_open"), ipc_success({{"status", "notConnected"}, {"suggestedPath", pictures.string()}}));
  EXPECT_EQ(ipc("screenshots_connect", {{"path", (glimbra_ / "Trip").string()}}), ipc_failure(overlap));
  EXPECT_EQ(ipc("screenshots_check", {{"path", glimbra_.string()}}), ipc_failure(overlap));
  EXPECT_EQ(ipc("screenshots_connect", {{"path", (root / "nowhere").string()}}),
            ipc_failure("The folder can\u2019t be found. It may have been moved, renamed or deleted."));
  EXPECT_EQ(ipc("screenshots_connect", Json::object())["error"].get<std::string>().rfind(
                "invalid args `path` for command `screenshots_connect`: ", 0),
            0u);
  EXPECT_EQ(ipc("screenshots_sync"), ipc_failure("Screenshots is not connected."));
  EXPECT_EQ(settings_file()["screenshotsFolder"], nullptr);

  const Json connected = ipc("screenshots_connect", {{"path", shots.string()}});
  EXPECT_EQ(connected["value"]["status"], "connected");
  EXPECT_EQ(settings_file()["screenshotsFolder"], shots.string());
  EXPECT_EQ(settings_file()["screenshotsDisconnected"], false);
  // The connection's own report and its library's first pass, which may interleave.
  std::vector<std::string> connecting;
  for (const Json& one : next_events(4)) connecting.push_back(one.dump());
  std::sort(connecting.begin(), connecting.end());
  EXPECT_EQ(connecting, (std::vector<std::string>{R"({"event":"screenshots-changed","payload":null})",
                                                  R"({"event":"screenshots-changed","payload":null})",
                                                  R"({"event":"screenshots-scanning","payload":false})",
                                                  R"({"event":"screenshots-scanning","payload":true})"}));

  testing::write_file((shots / "two.png").string(), testing::png_file(3, 3));
  testing::write_file((shots / "three.jpg").string(), testing::jpeg_file(3, 3));
  EXPECT_EQ(ipc("screenshots_sync"), ipc_success({{"added", 2}}));
  EXPECT_EQ(ipc("screenshots_state")["value"]["captures"].size(), 3u);

  // The folder goes away: the next pass turns the source to needs reconnect.
  fs::rename(shots, root / "aside");
  ipc("screenshots_refresh");
  for (int i = 0; i < 100 && ipc("screenshots_state")["value"]["status"] != "needsReconnect"; ++i) {
    until("screenshots-changed");
  }
  EXPECT_EQ(ipc("screenshots_state"),
            ipc_success({{"status", "needsReconnect"},
                         {"path", shots.string()},
                         {"reason", "The folder can\u2019t be found. It may have been moved, renamed or deleted."},
                         {"overlaps", false}}));
  EXPECT_EQ(ipc("screenshots_sync"), ipc_failure("Screenshots is not connected."));

  fs::rename(root / "aside", shots);
  EXPECT_EQ(ipc("screenshots_retry")["value"]["status"], "connected");
  EXPECT_EQ(ipc("screenshots_disconnect"),
            ipc_success({{"status", "notConnected"}, {"suggestedPath", pictures.string()}}));
  EXPECT_EQ(settings_file()["screenshotsFolder"], nullptr);
  EXPECT_EQ(settings_file()["screenshotsDisconnected"], true);
  EXPECT_EQ(ipc("screenshots_reveal"), ipc_failure("Screenshots is not connected."));
  // A disconnected source stays so at the next start of the page.
  EXPECT_EQ(ipc("screenshots_open")["value"]["status"], "notConnected");
}

}  // namespace
}  // namespace glimbra
