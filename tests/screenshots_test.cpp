// The Screenshots source and its commands in process: the state machine as a table of (state, command) ->
// (reply, settings, events), sync counting and its waits, and the waits of a library that stops.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <latch>

#include "program/capture_lookup.h"
#include "program/mount_changes.h"
#include "program/screenshots_commands.h"
#include "settings/settings_file.h"
#include "support/app_fixture.h"
#include "support/capture_fixtures.h"
#include "support/scoped_mounts.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FolderStatus;

// The three starting conditions that bring_to sets up before a command runs.
enum class Start { not_connected, connected, needs_reconnect };

class ScreenshotsTest : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    glimbra_ = root / "Glimbra";
    shots_ = root / "Shots";
    other_ = root / "Shots2";
    default_ = root / "home" / "Pictures" / "Screenshots";
    // Creating shots_/sub also creates shots_ itself.
    for (const fs::path& folder : {glimbra_, shots_ / "sub", other_}) fs::create_directories(folder);
    // one.png is the only top-level image; the nested deep.png and doc.pdf must stay out of the
    // capture list.
    testing::write_file((shots_ / "one.png").string(), testing::png_file(2, 2));
    testing::write_file((shots_ / "sub" / "deep.png").string(), testing::png_file(2, 2));
    testing::write_file((shots_ / "doc.pdf").string(), testing::pdf_file({{100, 100}}));
    testing::write_file((other_ / "two.png").string(), testing::png_file(3, 3));
    // Records the folder asked for and reports no error, which the reveal command passes on as a
    // null reply.
    system_.reveal = [this](const fs::path& folder) -> std::optional<std::string> {
      revealed_ = folder.string();
      return std::nullopt;
    };
    // Fakes an unreadable folder only for the path held in unreadable_; every other path gets the
    // real probe.
    system_.probe = [this](const std::string& path) {
      if (unreadable_ && path == unreadable_->string()) return FolderStatus::unreadable;
      return platform::probe_folder(path);
    };
  }

  // Built anew on each call, so a test that changes system_ or sync_wait_ after SetUp is seen by
  // the next command.
  ScreenshotsCommandContext context() { return ScreenshotsCommandContext{*app_, state(), system_, sync_wait_}; }

  // Maps a command name to its screenshots_* function. The "path" and "pendingGlimbra" arguments
  // are read only by the commands that take them.
  CommandResult run(const std::string& command, const Json& args = Json::object()) {
    const auto text = [&](const char* key) { return args.at(key).get<std::string>(); };
    const auto pending = [&]() -> std::optional<std::string> {
      if (!args.contains("pendingGlimbra")) return std::nullopt;
      return args.at("pendingGlimbra").get<std::string>();
    };
    if (command == "open") return screenshots_open(context());
    if (command == "state") return screenshots_state(context());
    if (command == "connect") return screenshots_connect(context(), text("path"), pending());
    if (command == "retry") return screenshots_retry(context());
    if (command == "disconnect") return screenshots_disconnect(context());
    if (command == "sync") return screenshots_sync(context());
    if (command == "refresh") return screenshots_refresh(context());
    if (command == "reveal") return screenshots_reveal(context());
    if (command == "check") return screenshots_check(context(), text("path"), pending());
    if (command == "setup") return setup_screenshots(context());
    // An unknown name fails the test and returns a failure with an empty error.
    ADD_FAILURE() << "no command " << command;
    return CommandResult::failure("");
  }

  // Waits for the first pass of a connected library, so that its events are all in.
  void settle() {
    if (auto handle = screenshots_library(state())) {
      ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
    }
  }

  // The needs_reconnect case saves root/Gone, which is never created, so open finds the folder
  // missing; not_connected saves no Screenshots folder and skips open.
  void bring_to(Start start) {
    Settings settings;
    settings.glimbra_folder = glimbra_.string();
    if (start != Start::not_connected) {
      settings.screenshots_folder = (start == Start::connected ? shots_ : root / "Gone").string();
    }
    save(settings);
    if (start != Start::not_connected) {
      ASSERT_TRUE(run("open").ok);
    }
    settle();
    // Events up to this point are marked as seen, so new_events reports only what the next command
    // adds.
    seen_ = app_->events().size();
  }

  // The events since the last look, as sorted texts (a connection's own report and its library's first
  // pass interleave).
  std::vector<std::string> new_events() {
    settle();
    auto events = app_->events();
    std::vector<std::string> texts;
    for (size_t i = seen_; i < events.size(); ++i) {
      // Each event becomes its name, or "name:json" when it carries a value, for example
      // "screenshots-scanning:true".
      texts.push_back(events[i].first + (events[i].second.is_null() ? "" : ":" + events[i].second.dump()));
    }
    seen_ = events.size();
    std::sort(texts.begin(), texts.end());
    return texts;
  }

  // A reply in short: the error text, the status with its path or reason, or the JSON.
  std::string summary(const CommandResult& result) {
    // Examples are "connected /r/Shots", "needsReconnect /r/Gone | reason", and "notConnected
    // null" when no folder is suggested.
    if (!result.ok) return "error: " + result.error;
    const Json& value = result.value;
    if (!value.is_object() || !value.contains("status")) return value.dump();
    const std::string status = value["status"];
    if (status == "connected") return "connected " + value["path"].get<std::string>();
    if (status == "needsReconnect") {
      return "needsReconnect " + value["path"].get<std::string>() + " | " + value["reason"].get<std::string>();
    }
    return "notConnected " + (value["suggestedPath"].is_null() ? "null" : value["suggestedPath"].get<std::string>());
  }

  fs::path glimbra_, shots_, other_, default_;
  std::optional<fs::path> unreadable_;
  ScreenshotsSystem system_;
  // The time sync waits for its pass; the blocked-scan tests lower it to make a give-up happen
  // quickly.
  std::chrono::milliseconds sync_wait_ = kScreenshotsSyncWait;
  std::optional<std::string> revealed_;
  // The index of the first event new_events has not yet reported.
  size_t seen_ = 0;
};

// Listed in sorted order to match new_events: the two change events, then "false" before "true".
const std::vector<std::string> kConnectEvents = {"screenshots-changed", "screenshots-changed",
                                                 "screenshots-scanning:false", "screenshots-scanning:true"};
const std::vector<std::string> kChanged = {"screenshots-changed"};
// One pass on its own, scanning true then false, seen as a sorted pair.
const std::vector<std::string> kQuietScan = {"screenshots-scanning:false", "screenshots-scanning:true"};

TEST_F(ScreenshotsTest, StateMachineTable) {
  // The suggested folder in the table, because the default Pictures/Screenshots folder is not
  // created in this test.
  const std::string pictures = (root / "home" / "Pictures").string();
  const std::string missing = "The folder can\u2019t be found. It may have been moved, renamed or deleted.";
  const std::string overlap =
      "The Glimbra folder and the Screenshots folder must be separate folders, with neither one inside the other, "
      "so no capture is counted twice. Please choose another folder.";
  const Json unchanged = "unchanged";
  // A disconnect clears the saved folder and sets the disconnected flag.
  const Json forgotten = {{"screenshotsFolder", nullptr}, {"screenshotsDisconnected", true}};
  const auto saved = [](const fs::path& folder) {
    return Json{{"screenshotsFolder", folder.string()}, {"screenshotsDisconnected", false}};
  };

  struct Row {
    Start start;
    std::string command;
    Json args;
    std::string reply;
    Json settings;  // the two Screenshots keys afterwards, or "unchanged"
    std::vector<std::string> events;
  };
  // Each row is one command from one start. Connecting to glimbra_/in reports the overlap even
  // though that folder does not exist, and refresh and check reply null from every state where
  // they appear.
  const std::vector<Row> rows = {
      {Start::not_connected, "open", {}, "notConnected " + pictures, unchanged, {}},
      {Start::not_connected, "state", {}, "notConnected " + pictures, unchanged, {}},
      {Start::not_connected,
       "connect",
       {{"path", other_.string()}},
       "connected " + other_.string(),
       saved(other_),
       kConnectEvents},
      {Start::not_connected, "connect", {{"path", (glimbra_ / "in").string()}}, "error: " + overlap, unchanged, {}},
      {Start::not_connected, "connect", {{"path", (root / "Gone").string()}}, "error: " + missing, unchanged, {}},
      {Start::not_connected, "retry", {}, "notConnected " + pictures, unchanged, {}},
      {Start::not_connected, "disconnect", {}, "notConnected " + pictures, forgotten, kChanged},
      {Start::not_connected, "sync", {}, "error: Screenshots is not connected.", unchanged, {}},
      {Start::not_connected, "refresh", {}, "null", unchanged, {}},
      {Start::not_connected, "reveal", {}, "error: Screenshots is not connected.", unchanged, {}},
      {Start::not_connected, "check", {{"path", other_.string()}}, "null", unchanged, {}},
      {Start::not_connected, "setup", {}, R"({"connected":null,"detected":null})", unchanged, {}},

      {Start::connected, "open", {}, "connected " + shots_.string(), unchanged, {}},
      {Start::connected, "state", {}, "connected " + shots_.string(), unchanged, {}},
      {Start::connected,
       "connect",
       {{"path", other_.string()}},
       "connected " + other_.string(),
       saved(other_),
       kConnectEvents},
      {Start::connected, "connect", {{"path", glimbra_.string()}}, "error: " + overlap, unchanged, {}},
      {Start::connected, "retry", {}, "connected " + shots_.string(), unchanged, kConnectEvents},
      {Start::connected, "disconnect", {}, "notConnected " + pictures, forgotten, kChanged},
      {Start::connected, "sync", {}, R"({"added":0})", unchanged, kQuietScan},
      {Start::connected, "refresh", {}, "null", unchanged, {}},
      {Start::connected, "reveal", {}, "null", unchanged, {}},
      {Start::connected,
       "setup",
       {},
       R"({"connected":{"path":")" + shots_.string() + R"(","friendlyPath":")" + shots_.string() +
           R"("},"detected":null})",
       unchanged,
       {}},

      {Start::needs_reconnect,
       "open",
       {},
       "needsReconnect " + (root / "Gone").string() + " | " + missing,
       unchanged,
       {}},
      {Start::needs_reconnect,
       "connect",
       {{"path", shots_.string()}},
       "connected " + shots_.string(),
       saved(shots_),
       kConnectEvents},
      {Start::needs_reconnect,
       "retry",
       {},
       "needsReconnect " + (root / "Gone").string() + " | " + missing,
       unchanged,
       kChanged},
      {Start::needs_reconnect, "disconnect", {}, "notConnected " + pictures, forgotten, kChanged},
      {Start::needs_reconnect, "sync", {}, "error: Screenshots is not connected.", unchanged, {}},
      {Start::needs_reconnect, "refresh", {}, "null", unchanged, {}},
      {Start::needs_reconnect, "reveal", {}, "null", unchanged, {}},
  };
  // The same fixture runs every row, so each row depends on bring_to and the disconnect at the end
  // to start clean.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command + " " + row.args.dump() + " from state " + std::to_string(static_cast<int>(row.start)));
    bring_to(row.start);
    // The volume the folder lies on is the scans' to keep, not the commands'.
    const auto choice = [this] {
      Json settings = saved_settings();
      settings.erase("screenshotsFolderVolume");
      return settings;
    };
    const Json before = choice();
    EXPECT_EQ(summary(run(row.command, row.args)), row.reply);
    // Only the keys a row names may change; every other saved setting must match its value from
    // before the command.
    Json expected = before;
    if (row.settings != unchanged) {
      for (const auto& [key, value] : row.settings.items()) expected[key] = value;
    }
    EXPECT_EQ(choice(), expected);
    EXPECT_EQ(new_events(), row.events);
    // Stops the source started by this row, so the next row's bring_to does not inherit a running
    // library.
    disconnect_screenshots(state().screenshots_source);
  }
}

// Three saves in turn. With the disconnected flag set, the default folder is only suggested. With
// a Glimbra folder at home, which contains the default, the default is still not adopted.
// Otherwise open connects to the default and saves it.
TEST_F(ScreenshotsTest, OpenAdoptsTheDefaultFolderUnlessDisconnectedOrOverlapping) {
  fs::create_directories(default_);
  Settings settings;
  settings.glimbra_folder = glimbra_.string();
  settings.screenshots_disconnected = true;
  save(settings);
  EXPECT_EQ(summary(run("open")), "notConnected " + default_.string());
  // Open with the disconnected flag still sets prune_allowed.
  EXPECT_TRUE(state().prune_allowed.load());
  EXPECT_EQ(saved_settings()["screenshotsFolder"], nullptr);

  settings.screenshots_disconnected = false;
  settings.glimbra_folder = (root / "home").string();  // holds the default folder
  save(settings);
  EXPECT_EQ(summary(run("open")), "notConnected " + default_.string());
  EXPECT_EQ(saved_settings()["screenshotsFolder"], nullptr);

  settings.glimbra_folder = glimbra_.string();
  save(settings);
  EXPECT_EQ(summary(run("open")), "connected " + default_.string());
  EXPECT_EQ(saved_settings()["screenshotsFolder"], default_.string());
  EXPECT_EQ(saved_settings()["screenshotsDisconnected"], false);
  // setup reports the adopted folder both as connected and as detected, with the friendly path
  // "Pictures / Screenshots".
  EXPECT_EQ(run("setup").value.dump(),
            R"({"connected":{"path":")" + default_.string() + R"(","friendlyPath":"Pictures / Screenshots"},)" +
                R"("detected":{"path":")" + default_.string() + R"(","friendlyPath":"Pictures / Screenshots"}})");
}

TEST_F(ScreenshotsTest, ReasonsOfAFolderThatCannotBeUsed) {
  Settings settings;
  settings.glimbra_folder = glimbra_.string();
  settings.screenshots_folder = (glimbra_ / "inside").string();
  save(settings);
  // A saved folder inside the Glimbra folder opens as needsReconnect, with an overlap reason and
  // overlaps set to true.
  CommandResult inside = run("open");
  EXPECT_EQ(inside.value["reason"],
            "This folder overlaps your Glimbra folder (one is inside the other), so its screenshots would be counted "
            "twice. Reconnect Screenshots to a folder outside your Glimbra folder.");
  EXPECT_EQ(inside.value["overlaps"], true);

  // From here the fake probe calls shots_ unreadable, so connect refuses it and a retry of the
  // saved folder gives the permission reason with overlaps false.
  unreadable_ = shots_;
  EXPECT_EQ(run("connect", {{"path", shots_.string()}}).error,
            "Glimbra Pro doesn\u2019t have permission to read that folder.");
  settings.screenshots_folder = shots_.string();
  save(settings);
  CommandResult retried = run("retry");
  EXPECT_EQ(retried.value.dump(), R"({"status":"needsReconnect","path":")" + shots_.string() +
                                      R"(","reason":"Glimbra Pro doesn’t have permission to read that folder.",)" +
                                      R"("overlaps":false})");
  // reveal still works while the source needs reconnecting, and it reveals the saved folder.
  EXPECT_EQ(run("reveal").value, nullptr);
  EXPECT_EQ(revealed_, shots_.string());

  testing::write_file((root / "file.png").string(), testing::png_file(1, 1));
  EXPECT_EQ(run("check", {{"path", (root / "file.png").string()}}).error,
            "That is a file, not a folder. Please choose a folder.");
  // Without a saved Glimbra folder the one being set up counts.
  save(Settings{});
  // other_/.. is root, which contains other_, so the pending Glimbra folder overlaps; only the
  // first 30 characters of the message are compared.
  EXPECT_EQ(run("check", {{"path", other_}, {"pendingGlimbra", other_ / ".."}}).error.substr(0, 30),
            "The Glimbra folder and the Scr");
}

// After the first pass, the reply has revision 1, hasScanned true and only one.png. Its keys must
// come in exactly this order.
TEST_F(ScreenshotsTest, ConnectedStateListsTopLevelImagesOnly) {
  bring_to(Start::connected);
  const Json reply = run("state").value;
  EXPECT_EQ(reply["revision"], 1);
  EXPECT_EQ(reply["hasScanned"], true);
  ASSERT_EQ(reply["captures"].size(), 1u);
  EXPECT_EQ(reply["captures"][0]["filename"], "one.png");
  std::vector<std::string> keys;
  for (const auto& [key, value] : reply.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"status", "path", "friendlyPath", "revision", "hasScanned", "captures"}));
  // Its thumbnails are found in the Screenshots library.
  const auto target = find_thumbnail_target(state(), reply["captures"][0]["id"]);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->library_root, shots_);
}

TEST_F(ScreenshotsTest, SyncCountsTheCapturesTheNextScanAdds) {
  bring_to(Start::connected);
  testing::write_file((shots_ / "new1.png").string(), testing::png_file(5, 5));
  testing::write_file((shots_ / "new2.jpg").string(), testing::jpeg_file(5, 5));
  testing::write_file((shots_ / "ignored.pdf").string(), testing::pdf_file({{100, 100}}));
  // Two new images count, but the PDF does not, so added is 2.
  EXPECT_EQ(run("sync").value.dump(), R"({"added":2})");
  fs::rename(shots_ / "new1.png", shots_ / "renamed.png");
  // A renamed file adds nothing, so added is 0.
  EXPECT_EQ(run("sync").value.dump(), R"({"added":0})");

  // The folder goes away: the scan still ends the wait, and the source now needs reconnecting.
  fs::rename(shots_, root / "aside");
  // The pass over the missing folder still ends the wait with 0 added. After that the source is no
  // longer connected, so a second sync fails.
  EXPECT_EQ(run("sync").value.dump(), R"({"added":0})");
  EXPECT_EQ(run("state").value["status"], "needsReconnect");
  EXPECT_EQ(run("sync").error, "Screenshots is not connected.");
}

// A sync tool that swaps another folder into the Screenshots folder's place in one rename: the source stays
// connected, and a screenshot saved into the new folder is listed by the watcher, three times in a row.
TEST_F(ScreenshotsTest, AFolderExchangedInPlaceStaysConnectedAndWatched) {
  bring_to(Start::connected);
  auto handle = screenshots_library(state());
  ASSERT_TRUE(handle);
  // Waits pass by pass (no request of its own) until the connected folder's captures include `name`.
  const auto listed = [&](const std::string& name) {
    const auto lists = [&] {
      const Json reply = run("state").value;
      if (reply["status"] != "connected") return false;
      for (const Json& capture : reply["captures"]) {
        if (capture["filename"] == name) return true;
      }
      return false;
    };
    using std::chrono::steady_clock;
    const auto deadline = steady_clock::now() + testing::kPatience;
    // Starts from the completed count and waits for one pass more each round: if 3 passes are done
    // it waits for the 4th, then the 5th, and checks once more at the deadline.
    for (uint64_t passes = library::library_scans_completed(handle->library());; ++passes) {
      if (lists()) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
      if (left <= 0ms || !library::wait_for_scans(handle->library(), passes + 1, left)) return lists();
    }
  };
  for (int round = 0; round < 3; ++round) {
    const std::string suffix = std::to_string(round) + ".png";
    testing::write_file((other_ / ("restored-" + suffix)).string(), testing::png_file(2, 2));
    // Swaps other_ and shots_ in one atomic rename. The Screenshots path then holds the folder
    // with restored-N, and the next round swaps them back.
    ASSERT_EQ(::renameat2(AT_FDCWD, other_.c_str(), AT_FDCWD, shots_.c_str(), RENAME_EXCHANGE), 0);
    ASSERT_TRUE(listed("restored-" + suffix));
    // A file written after the swap must be picked up by the watcher on the folder now in place.
    testing::write_file((shots_ / ("new-" + suffix)).string(), testing::png_file(2, 2));
    EXPECT_TRUE(listed("new-" + suffix));
  }
}

// The Screenshots folder is a mount point (a volume of its own, or a bind mount of a folder of the same file system)
// and the volume is unmounted: the source needs reconnecting, the folder missing, rather than showing no captures,
// and a retry finds it so until the volume is mounted again, which connects it again by itself. Connected anew by
// the user, it is taken as it is.
TEST_F(ScreenshotsTest, AnUnmountedScreenshotsFolderNeedsReconnecting) {
  const std::string missing = "The folder can\u2019t be found. It may have been moved, renamed or deleted.";
  // Runs once with a tmpfs volume and once with a bind mount of shots-source.
  for (const bool bind : {false, true}) {
    SCOPED_TRACE(bind ? "a bind mount" : "a tmpfs volume");
    const fs::path folder = root / (bind ? "BoundShots" : "ShotsVolume");
    const fs::path source = root / "shots-source";
    fs::create_directories(folder);
    fs::create_directories(source);
    testing::ScopedMounts mounts;
    // A non-zero result is an error number; without the right to mount, the test is skipped.
    if (const int error = mounts.tmpfs_or_bind(bind, source, folder)) {
      GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
    }
    testing::write_file((folder / "one.png").string(), testing::png_file(2, 2));
    Settings settings;
    settings.glimbra_folder = glimbra_.string();
    settings.screenshots_folder = folder.string();
    save(settings);
    ASSERT_TRUE(run("open").ok);
    settle();
    const std::string connected = "connected " + folder.string();
    const std::string lost = "needsReconnect " + folder.string() + " | " + missing;
    EXPECT_EQ(summary(run("state")), connected);
    EXPECT_EQ(run("state").value["captures"].size(), 1u);

    auto handle = screenshots_library(state());
    ASSERT_TRUE(handle);
    ASSERT_TRUE(mounts.unmount(folder));
    // The rescan is requested directly, so the wait below depends on a pass rather than on a
    // watcher event from the unmount.
    library::request_rescan(handle->library(), false);
    EXPECT_TRUE(testing::wait_until([&] { return summary(run("state")) == lost; })) << summary(run("state"));
    // Retry keeps the source lost for as long as the folder stays unmounted.
    EXPECT_EQ(summary(run("retry")), lost);

    // A bind remount reconnects on its own after on_mounts_changed. The tmpfs volume is not
    // remounted, so the user connects the folder again instead.
    if (bind) {
      ASSERT_EQ(mounts.bind(source, folder), 0);
      on_mounts_changed(*app_, state());
      EXPECT_EQ(summary(run("state")), connected);
    } else {
      EXPECT_EQ(summary(run("connect", {{"path", folder.string()}})), connected);
    }
    settle();
    // one.png was written through the bind into shots-source, so it returns, giving 1. The tmpfs
    // contents went with the unmount, giving 0.
    EXPECT_EQ(run("state").value["captures"].size(), bind ? 1u : 0u);
    ASSERT_TRUE(run("disconnect").ok);
  }
}

// Holds every file probe of the Screenshots library at a gate, so a scan can be kept in progress
// while commands run.
class ScreenshotsBlockedScanTest : public ScreenshotsTest {
 protected:
  void SetUp() override {
    ScreenshotsTest::SetUp();
    // Every file probe of the Screenshots library waits until the test lets it go.
    system_.library_options.probe = [this](const std::string& path, index::CaptureFormat format) {
      std::unique_lock lock(gate_mutex_);
      // The waiter count is raised and announced before blocking, so wait_for_blocked_probe wakes
      // as soon as a scan is held.
      ++probes_waiting_;
      gate_changed_.notify_all();
      gate_changed_.wait(lock, [this] { return open_; });
      return index::probe_capture_file(path, format);
    };
  }
  // Opens the gate before the base teardown, so held probes can return while the fixture shuts
  // down.
  void TearDown() override {
    release();
    ScreenshotsTest::TearDown();
  }

  void wait_for_blocked_probe() {
    std::unique_lock lock(gate_mutex_);
    ASSERT_TRUE(gate_changed_.wait_for(lock, testing::kPatience, [this] { return probes_waiting_ > 0; }));
  }
  void release() {
    std::lock_guard lock(gate_mutex_);
    open_ = true;
    gate_changed_.notify_all();
  }

  std::mutex gate_mutex_;
  std::condition_variable gate_changed_;
  int probes_waiting_ = 0;
  bool open_ = false;
};

TEST_F(ScreenshotsBlockedScanTest, SyncGivesUpAfterItsWaitAndTheScanGoesOn) {
  // With no Glimbra folder saved, only the Screenshots folder is set, and sync gives up after 100
  // ms.
  sync_wait_ = 100ms;
  Settings settings;
  settings.screenshots_folder = shots_.string();
  save(settings);
  ASSERT_TRUE(run("open").ok);
  wait_for_blocked_probe();
  EXPECT_EQ(run("sync").error, "Screenshots is taking longer than expected to sync. It keeps going in the background.");
  release();
  // Two passes: the first, held pass and the pass the sync asked for both finish once the gate
  // opens.
  EXPECT_TRUE(library::wait_for_scans(screenshots_library(state())->library(), 2, testing::kPatience));
}

TEST_F(ScreenshotsBlockedScanTest, DisconnectEndsAWaitingSyncAtOnce) {
  Settings settings;
  settings.screenshots_folder = shots_.string();
  save(settings);
  ASSERT_TRUE(run("open").ok);
  wait_for_blocked_probe();
  auto sync = std::async(std::launch::async, [this] { return run("sync"); });
  // The sync has asked for its pass, which cannot start while the probe is held: it is waiting, or about to.
  // Had it not begun waiting when the disconnect comes, it would still find the source gone and say so.
  {
    const auto handle = screenshots_library(state());
    ASSERT_TRUE(handle);
    // Disconnecting only after the rescan is pending means the sync has already made its request.
    ASSERT_TRUE(testing::wait_until([&] { return library::library_rescan_pending(handle->library()); }));
  }
  EXPECT_EQ(summary(run("disconnect")), "notConnected " + (root / "home" / "Pictures").string());
  ASSERT_EQ(sync.wait_for(testing::kPatience), std::future_status::ready);
  // The disconnect ends the waiting sync well within the patience, with the not-connected error
  // rather than a timeout.
  EXPECT_EQ(sync.get().error, "Screenshots is not connected.");
}

}  // namespace
}  // namespace glimbra
