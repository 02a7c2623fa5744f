// The duplicates commands through the program's test bridge: arguments, the library that must be open, the
// events of a check, a result that is current, a folder opened again, the hash cache across a restart, and the
// extra copies sent to the Trash after a check.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/bridge_events.h"
#include "support/bridge_process.h"
#include "support/listened_program.h"
#include "support/program_folders.h"
#include "support/temp_folder.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeEvents;
using testing::BridgeProcess;
using testing::ipc_failure;
using testing::ipc_success;

class DuplicatesBridge : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    glimbra_ = root / "home" / "Glimbra";
    fs::create_directories(glimbra_ / "Trip");
    testing::write_file(glimbra_ / "a.png", "same bytes");
    testing::write_file(glimbra_ / "Trip" / "b.png", "same bytes");
    testing::write_file(glimbra_ / "c.png", "other byte");
    start();
    ASSERT_EQ(ipc("choose_glimbra_folder", {{"path", glimbra_.string()}})["ok"], true);
  }
  void TearDown() override {
    stop();
    TempFolderTest::TearDown();
  }

  void start() {
    ASSERT_NO_FATAL_FAILURE(testing::start_listened(GLIMBRA_BINARY, root, program_, events_));
    seen_ = 0;
  }
  void stop() { testing::quit_listened(program_, events_); }

  Json ipc(const std::string& command, const Json& args = Json::object()) { return program_->ipc(command, args); }

  // The names of the events up to and including the next one called `name`.
  std::vector<std::string> until(const std::string& name) {
    std::vector<std::string> names;
    for (;;) {
      std::vector<Json> one = events_->after(seen_, 1);
      if (one.empty()) {
        ADD_FAILURE() << "no " << name << " event came; all: " << Json(events_->all()).dump();
        return names;
      }
      ++seen_;
      names.push_back(one.front()["event"].get<std::string>());
      if (names.back() == name) return names;
    }
  }

  void open_library() {
    ASSERT_EQ(ipc("library_open"), ipc_success(nullptr));
    until("library-changed");
  }

  // A check that starts runs to its end: two duplicates-changed events.
  void check_runs(bool force) {
    ASSERT_EQ(ipc("duplicates_check", {{"force", force}}), ipc_success(nullptr));
    until("duplicates-changed");
    until("duplicates-changed");
  }

  // No duplicates-changed comes from calls made so far: a rescan's events arrive after anything they emitted.
  void no_check_event() {
    ASSERT_EQ(ipc("library_rescan"), ipc_success(nullptr));
    for (const std::string& name : until("library-scanning")) EXPECT_NE(name, "duplicates-changed");
    until("library-scanning");
  }

  Json state() { return ipc("duplicates_state")["value"]; }

  fs::path glimbra_;
  std::optional<BridgeProcess> program_;
  std::optional<BridgeEvents> events_;
  size_t seen_ = 0;
};

TEST_F(DuplicatesBridge, ArgumentsAndTheLibraryThatMustBeOpen) {
  EXPECT_EQ(ipc("duplicates_check"),
            ipc_failure("invalid args `force` for command `duplicates_check`: command duplicates_check missing "
                        "required key force"));
  EXPECT_EQ(ipc("duplicates_check", {{"force", "yes"}}),
            ipc_failure("invalid args `force` for command `duplicates_check`: invalid type: string \"yes\", expected a "
                        "boolean"));
  EXPECT_EQ(ipc("duplicates_check", {{"force", true}}), ipc_failure("The library is not open."));
  EXPECT_EQ(state(), Json::parse(R"({"groups":[],"isChecking":false,"hasChecked":false,"stats":{"captures":0,
      "candidates":0,"hashed":0,"fromCache":0,"onlineOnly":0,"unreadable":0,"millis":0}})"));
  open_library();
  no_check_event();
}

TEST_F(DuplicatesBridge, ACheckACurrentResultAndAForcedCheck) {
  open_library();
  check_runs(false);
  Json result = state();
  EXPECT_EQ(result["isChecking"], false);
  EXPECT_EQ(result["hasChecked"], true);
  ASSERT_EQ(result["groups"].size(), 1u);
  EXPECT_EQ(result["groups"][0]["hash"], "58100dc8fc06562ce3e578231dc948e083520ee49c4b4ee5a5a28bb4b4003feb")
      << "sha256 of \"same bytes\"";
  EXPECT_EQ(result["groups"][0]["fileSize"], 10);
  EXPECT_EQ(result["groups"][0]["members"].size(), 2u);
  result["stats"]["millis"] = 0;
  EXPECT_EQ(result["stats"], Json::parse(R"({"captures":3,"candidates":3,"hashed":3,"fromCache":0,"onlineOnly":0,
      "unreadable":0,"millis":0})"));
  EXPECT_TRUE(fs::exists(root / "data" / "com.glimapp.GlimbraPro" / "hash-cache.json"));

  // Nothing changed: nothing starts.
  EXPECT_EQ(ipc("duplicates_check", {{"force", false}}), ipc_success(nullptr));
  no_check_event();

  check_runs(true);
  EXPECT_EQ(state()["stats"]["fromCache"], 3);
  EXPECT_EQ(state()["stats"]["hashed"], 0);
}

// "Move Extras" after a check: an extra copy still as the check saw it goes to the Trash; one edited since stays,
// with the reason.
TEST_F(DuplicatesBridge, MoveExtrasSendsOnlyCopiesStillAsTheCheckSawThem) {
  testing::write_file(glimbra_ / "d.png", "same bytes");
  open_library();
  check_runs(false);
  ASSERT_EQ(state()["groups"].size(), 1u);
  ASSERT_EQ(state()["groups"][0]["members"].size(), 3u);
  const auto id = [&](const char* relative) {
    return testing::listed_capture_id(*program_, {(glimbra_ / relative).string()});
  };
  const std::string a = id("a.png"), b = id("Trip/b.png"), d = id("d.png");
  testing::write_file(glimbra_ / "d.png", "edited since the check");

  EXPECT_EQ(
      ipc("captures_recycle", {{"ids", {b, d}}, {"keep", a}, {"via", "duplicates"}}),
      ipc_success({{"recycled", {b}},
                   {"failures",
                    {"\u201Cd.png\u201D: it no longer matches the copy you chose to keep, so Glimbra Pro kept it"}}}));
  EXPECT_EQ(testing::read_file(root / "data" / "Trash" / "files" / "b.png"), "same bytes");
  EXPECT_EQ(testing::read_file(glimbra_ / "d.png"), "edited since the check");
  EXPECT_EQ(testing::read_file(glimbra_ / "a.png"), "same bytes");
}

TEST_F(DuplicatesBridge, AFolderOpenedAgainIsCheckedAgain) {
  open_library();
  check_runs(false);
  ASSERT_EQ(ipc("library_close"), ipc_success(nullptr));
  fs::remove(glimbra_ / "Trip" / "b.png");
  open_library();
  // The new library is at revision 1 as the old one was; its captures differ all the same.
  EXPECT_EQ(ipc("library_snapshot")["value"]["revision"], 1);
  check_runs(false);
  EXPECT_EQ(state()["groups"], Json::array());
}

TEST_F(DuplicatesBridge, TheHashCacheOutlivesTheProgram) {
  open_library();
  check_runs(false);
  stop();
  start();
  open_library();
  check_runs(false);
  EXPECT_EQ(state()["stats"]["fromCache"], 3);
  EXPECT_EQ(state()["groups"].size(), 1u);
}

}  // namespace
}  // namespace glimbra
