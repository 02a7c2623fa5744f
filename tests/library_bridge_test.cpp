// The library and Screenshots commands through the program's test bridge, over folders of the test's own:
// the events of open, rescan and close in order, a Glimbra folder that goes away and comes back, the
// Screenshots source connected, synced, lost, reconnected and disconnected, both folders' volumes absent at a
// start and mounted again, and a link or a bind mount swapped in for either folder that makes the two overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "support/bridge_events.h"
#include "support/bridge_process.h"
#include "support/capture_fixtures.h"
#include "support/listened_program.h"
#include "support/program_folders.h"
#include "support/scoped_mounts.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "thumbnails/cache_files.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeEvents;
using testing::BridgeProcess;
using testing::ipc_failure;
using testing::ipc_success;

// The refusal of a Screenshots folder that overlaps the Glimbra folder.
constexpr const char* kFoldersOverlapText =
    "The Glimbra folder and the Screenshots folder must be separate folders, with neither one inside the other, so no "
    "capture is counted twice. Please choose another folder.";

Json event(const char* name, Json payload) { return Json{{"event", name}, {"payload", std::move(payload)}}; }

// The rule that moves every screenshot into the Glimbra folder's project of that name.
Json screenshots_rule(const std::string& project) {
  return {{"id", "r0123456789abcdef0123456789abcdef"},
          {"name", "Screenshots to " + project},
          {"isEnabled", true},
          {"condition", {{"kind", "isScreenshot"}}},
          {"action", {{"kind", "moveToProject"}, {"project", project}}},
          {"createdAt", 1},
          {"appliedCount", 0},
          {"scope", "existingAndFuture"},
          {"activeFrom", 0}};
}

// The files below a folder (links not followed), by their paths inside it.
std::set<std::string> files_in(const fs::path& folder) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && !entry.is_symlink()) files.insert(entry.path().lexically_relative(folder).string());
  }
  return files;
}

class LibraryBridge : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    glimbra_ = root / "home" / "Glimbra";
    fs::create_directories(glimbra_ / "Trip");
    testing::write_file((glimbra_ / "a.png").string(), testing::png_file(4, 3));
    testing::write_file((glimbra_ / "Trip" / "b.jpg").string(), testing::jpeg_file(2, 2));
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(ipc("choose_glimbra_folder", {{"path", glimbra_.string()}})["ok"], true);
  }
  void TearDown() override {
    quit();
    TempFolderTest::TearDown();
  }

  void quit() { testing::quit_listened(program_, events_); }

  // Starts the program over the test's folders (again, after quit()), listening to its events.
  void start() {
    ASSERT_NO_FATAL_FAILURE(testing::start_listened(GLIMBRA_BINARY, root, program_, events_));
    seen_ = 0;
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

  EXPECT_EQ(ipc("screenshots_open"), ipc_success({{"status", "notConnected"}, {"suggestedPath", pictures.string()}}));
  EXPECT_EQ(ipc("screenshots_connect", {{"path", (glimbra_ / "Trip").string()}}), ipc_failure(kFoldersOverlapText));
  EXPECT_EQ(ipc("screenshots_check", {{"path", glimbra_.string()}}), ipc_failure(kFoldersOverlapText));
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

// The Glimbra folder and the Screenshots folder are each a volume of their own (bind mounts of folders the test keeps,
// so what they hold stays while they are unmounted). A start with both unmounted finds both missing, not empty: no
// thumbnail is pruned and the rule that moves screenshots into a project moves nothing under the empty mount point.
// Mounted again, each comes back by itself: no rescan, no retry.
TEST_F(LibraryBridge, VolumesAbsentAtAStartAreMissingUntilMountedAgain) {
  const fs::path glimbra = root / "Glimbra", glimbra_volume = root / "glimbra-volume";
  const fs::path shots = root / "Shots", shots_volume = root / "shots-volume";
  for (const fs::path& folder : {glimbra, glimbra_volume / "Trip", shots, shots_volume}) fs::create_directories(folder);
  testing::write_file(glimbra_volume / "a.png", testing::png_file(4, 3));
  testing::write_file(glimbra_volume / "Trip" / "b.png", testing::png_file(2, 2));
  testing::ScopedMounts mounts;
  if (const int error = mounts.bind(glimbra_volume, glimbra)) {
    GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
  }
  ASSERT_EQ(mounts.bind(shots_volume, shots), 0);
  const auto snapshot_captures = [&] { return ipc("library_snapshot")["value"]["result"]["captures"]; };

  // The first run, with both volumes mounted: the scans learn the volumes, and a rule waits for screenshots.
  ASSERT_EQ(ipc("choose_glimbra_folder", {{"path", glimbra.string()}})["ok"], true);
  ASSERT_EQ(ipc("library_open"), ipc_success(nullptr));
  until("library-changed");
  ASSERT_EQ(ipc("screenshots_connect", {{"path", shots.string()}})["value"]["status"], "connected");
  ASSERT_TRUE(testing::wait_until([&] { return ipc("screenshots_state")["value"]["hasScanned"] == true; }));
  EXPECT_EQ(settings_file()["glimbraFolderVolume"]["mountPoint"], fs::canonical(glimbra).string());
  EXPECT_EQ(settings_file()["screenshotsFolderVolume"]["mountPoint"], fs::canonical(shots).string());
  const Json rule = screenshots_rule("Trip");
  ASSERT_EQ(ipc("rules_commit", {{"rule", rule}, {"clearHistory", false}})["value"]["applied"], 0);
  // The thumbnails of the Glimbra folder's captures, as the window left them.
  const fs::path cache = root / "cache" / "com.glimapp.GlimbraPro" / "Thumbnails";
  fs::create_directories(cache);
  std::vector<fs::path> thumbnails;
  const Json mounted = snapshot_captures();
  ASSERT_EQ(mounted.size(), 2u);
  for (const Json& capture : mounted) {
    thumbnails.push_back(
        cache / thumbnails::thumbnail_cache_name(capture["id"].get<std::string>(), capture["modifiedAt"].get<int64_t>(),
                                                 capture["fileSize"].get<uint64_t>(), thumbnails::ThumbnailSize::grid));
    testing::write_file(thumbnails.back(), "jpeg");
  }

  // Between the runs both volumes are unmounted, and a screenshot is taken onto its volume.
  quit();
  ASSERT_TRUE(mounts.unmount(shots));
  ASSERT_TRUE(mounts.unmount(glimbra));
  testing::write_file(shots_volume / "new.png", testing::png_file(3, 3));
  ASSERT_NO_FATAL_FAILURE(start());

  EXPECT_EQ(ipc("launch_state")["value"]["folderStatus"], "missing");
  // A page that opens both anyway finds the library unavailable and the Screenshots folder missing.
  ASSERT_EQ(ipc("library_open"), ipc_success(nullptr));
  until("library-unavailable");
  const Json lost = ipc("screenshots_open")["value"];
  EXPECT_EQ(lost["status"], "needsReconnect");
  EXPECT_EQ(lost["reason"], "The folder can\u2019t be found. It may have been moved, renamed or deleted.");

  // The Screenshots volume comes back first: the source connects again by itself, and with the Glimbra folder still
  // away the rule, run at once by a commit, moves nothing.
  ASSERT_EQ(mounts.bind(shots_volume, shots), 0);
  ASSERT_TRUE(testing::wait_until([&] {
    const Json state = ipc("screenshots_state")["value"];
    return state["status"] == "connected" && state["captures"].size() == 1;
  })) << ipc("screenshots_state").dump();
  EXPECT_EQ(ipc("rules_commit", {{"rule", rule}, {"clearHistory", true}})["value"]["applied"], 0);
  EXPECT_TRUE(fs::exists(shots_volume / "new.png"));
  EXPECT_TRUE(fs::is_empty(glimbra)) << "something was put under the empty mount point";

  // The Glimbra volume comes back: the page hears it, the library lists its captures with no rescan asked for, and
  // the rule then moves the screenshot onto the volume.
  ASSERT_EQ(mounts.bind(glimbra_volume, glimbra), 0);
  until("library-available");
  EXPECT_EQ(ipc("launch_state")["value"]["folderStatus"], "available");
  ASSERT_TRUE(testing::wait_until([&] { return snapshot_captures().size() == 3; })) << snapshot_captures().dump();
  EXPECT_TRUE(testing::wait_until([&] { return fs::exists(glimbra_volume / "Trip" / "new.png"); }));
  for (const fs::path& file : thumbnails) EXPECT_TRUE(fs::exists(file)) << file;
  ASSERT_TRUE(mounts.unmount(glimbra));
  EXPECT_TRUE(fs::is_empty(glimbra)) << "something was put under the mount point";
}

// When a folder is swapped in for one of the two: while the program runs, before the Screenshots folder is connected,
// or while the program is closed.
enum class SwapMoment { running, beforeConnecting, whileClosed };

// A folder swapped in for one of the two folders, so that the Screenshots folder leads into the Glimbra folder or the
// Glimbra folder into it: a link (the folder it replaces set aside whole) or a bind mount made over the folder, when,
// the folder replaced, and where the link leads or what the mount shows, below the test's root.
struct SwappedFolder {
  const char* name;
  bool bind;
  SwapMoment when;
  const char* replaced;
  const char* target;
};

void PrintTo(const SwappedFolder& swap, std::ostream* out) { *out << swap.name; }

class FolderSwappedIn : public LibraryBridge, public ::testing::WithParamInterface<SwappedFolder> {};

// A Screenshots folder made to overlap the Glimbra folder is refused at a connection, and needs reconnecting at a start
// and, while the program runs, from the next pass after the swap and before a rule acts: the rule that moves
// screenshots into a project moves none of the Glimbra folder's captures. With the folders back as they were, the same
// rule moves a screenshot.
TEST_P(FolderSwappedIn, TheScreenshotsSourceNeedsReconnectingAndNoRuleMovesAnything) {
  const SwappedFolder& swap = GetParam();
  const fs::path shots = root / "Shots";
  fs::create_directories(shots);
  fs::create_directories(glimbra_ / "Sorted");
  testing::write_file(glimbra_ / "Trip" / "c.png", testing::png_file(3, 2));
  ASSERT_EQ(ipc("library_open"), ipc_success(nullptr));
  until("library-changed");
  const std::set<std::string> glimbra_files = files_in(glimbra_);
  ASSERT_EQ(glimbra_files.size(), 3u);
  const Json rule = screenshots_rule("Sorted");

  const fs::path replaced = root / swap.replaced, away = root / "away";
  testing::ScopedMounts mounts;
  // 0, or the errno of a refused mount.
  const auto swap_in = [&] {
    if (swap.bind) return mounts.bind(root / swap.target, replaced);
    fs::rename(replaced, away);
    fs::create_directory_symlink(root / swap.target, replaced);
    return 0;
  };
  const auto swap_out = [&] {
    if (swap.bind) return mounts.unmount(replaced);
    fs::remove(replaced);
    fs::rename(away, replaced);
    return true;
  };
  // The bind mounts are made over the Screenshots folder, so the Glimbra folder's own captures stay where they were.
  const fs::path glimbra_now = !swap.bind && replaced == glimbra_ ? away : glimbra_;
  const auto untouched = [&] { return files_in(glimbra_now) == glimbra_files; };

  if (swap.when == SwapMoment::beforeConnecting) {
    if (const int error = swap_in()) GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
    EXPECT_EQ(ipc("screenshots_connect", {{"path", shots.string()}}), ipc_failure(kFoldersOverlapText));
    EXPECT_EQ(ipc("rules_commit", {{"rule", rule}, {"clearHistory", false}})["value"]["applied"], 0);
  } else {
    ASSERT_EQ(ipc("screenshots_connect", {{"path", shots.string()}})["value"]["status"], "connected");
    ASSERT_TRUE(testing::wait_until([&] { return ipc("screenshots_state")["value"]["hasScanned"] == true; }));
    ASSERT_EQ(ipc("rules_commit", {{"rule", rule}, {"clearHistory", false}})["value"]["applied"], 0);
    if (swap.when == SwapMoment::whileClosed) {
      quit();
      const int error = swap_in();
      ASSERT_NO_FATAL_FAILURE(start());
      if (error != 0) GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
      ASSERT_EQ(ipc("library_open"), ipc_success(nullptr));
      until("library-changed");
      ipc("screenshots_open");
    } else if (const int error = swap_in()) {
      GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
    }
    ASSERT_TRUE(testing::wait_until(
        [&] { return ipc("screenshots_state")["value"]["status"] == "needsReconnect" || !untouched(); }));
    EXPECT_EQ(ipc("screenshots_state"),
              ipc_success({{"status", "needsReconnect"},
                           {"path", shots.string()},
                           {"reason",
                            "This folder overlaps your Glimbra folder (one is inside the other), so its screenshots "
                            "would be counted twice. Reconnect Screenshots to a folder outside your Glimbra folder."},
                           {"overlaps", true}}));
    EXPECT_EQ(ipc("rules_commit", {{"rule", rule}, {"clearHistory", false}})["value"]["applied"], 0);
  }
  EXPECT_TRUE(untouched()) << Json(files_in(glimbra_now)).dump();

  ASSERT_TRUE(swap_out());
  testing::write_file(shots / "shot.png", testing::png_file(2, 2));
  const Json again = swap.when == SwapMoment::beforeConnecting ? ipc("screenshots_connect", {{"path", shots.string()}})
                                                               : ipc("screenshots_retry");
  ASSERT_EQ(again["value"]["status"], "connected");
  EXPECT_TRUE(testing::wait_until([&] { return fs::exists(glimbra_ / "Sorted" / "shot.png"); }));
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, FolderSwappedIn,
    ::testing::Values(
        SwappedFolder{"ScreenshotsForALinkToAProject", false, SwapMoment::running, "Shots", "home/Glimbra/Trip"},
        SwappedFolder{"ScreenshotsForALinkToTheGlimbraFolder", false, SwapMoment::running, "Shots", "home/Glimbra"},
        SwappedFolder{"GlimbraForALinkToTheScreenshotsFolder", false, SwapMoment::running, "home/Glimbra", "Shots"},
        SwappedFolder{"ScreenshotsForABindOfAProjectBeforeConnecting", true, SwapMoment::beforeConnecting, "Shots",
                      "home/Glimbra/Trip"},
        SwappedFolder{"ScreenshotsForABindOfAProjectWhileRunning", true, SwapMoment::running, "Shots",
                      "home/Glimbra/Trip"},
        SwappedFolder{"ScreenshotsForABindOfAProjectWhileClosed", true, SwapMoment::whileClosed, "Shots",
                      "home/Glimbra/Trip"}),
    [](const ::testing::TestParamInfo<SwappedFolder>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glimbra
