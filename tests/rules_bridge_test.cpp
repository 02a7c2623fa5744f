// The rules commands through the program's test bridge over a Glimbra folder on the disk: the checks before a
// rule is saved, a saved rule acting at once, the counts before saving, switching off and removing, a rule for
// future captures only, the count while the folder is away, and a rule that follows its project's new name, also
// through renames made while it files a burst.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/bridge_events.h"
#include "support/bridge_process.h"
#include "support/capture_fixtures.h"
#include "support/program_folders.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeProcess;
using testing::failure;
using testing::success;

const std::string kId = "r0123456789abcdef0123456789ABCDEF";

Json rule(const std::string& id, const std::string& name, Json condition, Json action, bool enabled = true) {
  return Json{{"id", id},         {"name", name},   {"isEnabled", enabled}, {"condition", std::move(condition)},
              {"action", action}, {"createdAt", 1}, {"appliedCount", 0},    {"scope", "existingAndFuture"},
              {"activeFrom", 0}};
}

const Json kPng = {{"kind", "formatIs"}, {"format", "png"}};
const Json kFavourite = {{"kind", "favourite"}};

class RulesBridge : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    glimbra_ = root / "home" / "Glimbra";
    fs::create_directories(glimbra_ / "Trips");
    const std::string png = testing::png_file(4, 3);
    for (const char* file : {"a.png", "b.png", "Trips/t.png"}) testing::write_file(glimbra_ / file, png);

    program_.emplace(GLIMBRA_BINARY, testing::fresh_folders(root));
    ASSERT_TRUE(program_->started());
    ASSERT_EQ(ipc("choose_glimbra_folder", {{"path", glimbra_.string()}})["ok"], true);
    ASSERT_EQ(ipc("library_open"), success(nullptr));
    // The count is "waiting" until the first scan has ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (readiness(rule(kId, "x", kPng, kFavourite), "new")["value"]["status"] != "ready") {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  void TearDown() override {
    program_->post("/window/close");
    EXPECT_EQ(program_->wait_exit(), 0) << program_->error_output();
    TempFolderTest::TearDown();
  }

  Json ipc(const std::string& command, const Json& args = Json::object()) { return program_->ipc(command, args); }
  Json readiness(const Json& rule, const std::string& mode) {
    return ipc("rules_readiness", {{"rule", rule}, {"mode", mode}});
  }
  Json commit(const Json& rule, bool clear_history = false) {
    return ipc("rules_commit", {{"rule", rule}, {"clearHistory", clear_history}});
  }

  static bool saw_event(testing::BridgeEvents& events, const std::string& name) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const Json& event : events.all()) {
        if (event["event"] == name) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  fs::path glimbra_;
  std::optional<BridgeProcess> program_;
};

TEST_F(RulesBridge, RefusesIncompleteRulesAndStoresNothing) {
  const Json tag = {{"kind", "addTag"}, {"tag", " "}};
  struct Case {
    Json rule;
    std::string error;
  };
  const std::vector<Case> cases = {
      {rule("bad", "  ", kPng, kFavourite), "Please give the rule a name."},
      {rule("R0123456789abcdef0123456789abcdef", "Shots", kPng, kFavourite), "That rule could not be saved."},
      {rule(kId, "Shots", kPng, {{"kind", "addToCollection"}, {"collection", ""}}),
       "Choose a Collection for this rule, or choose another action."},
      {rule(kId, "Shots", kPng, tag), "Please finish the rule before saving it."},
      {rule(kId, "Shots", {{"kind", "fileSizeGreaterThanMB"}, {"megabytes", 0}}, kFavourite),
       "Please finish the rule before saving it."},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.rule.dump());
    EXPECT_EQ(commit(one.rule), failure(one.error));
  }
  EXPECT_EQ(ipc("rules_all"), success(Json::array()));
  Json unread = rule(kId, "Shots", kPng, kFavourite);
  unread.erase("activeFrom");
  EXPECT_EQ(commit(unread)["ok"], false);
  EXPECT_EQ(readiness(rule(kId, "x", kPng, kFavourite), "Edited")["ok"], false);
}

TEST_F(RulesBridge, ASavedRuleActsAtOnceAndCountsFollowIt) {
  testing::BridgeEvents events(program_->url(), program_->token());
  ASSERT_TRUE(events.connected());
  EXPECT_EQ(readiness(rule(kId, "x", kPng, kFavourite), "new"),
            success({{"status", "ready"}, {"count", 3}, {"all", 3}}));

  EXPECT_EQ(commit(rule(kId, "  Shots ", kPng, kFavourite)),
            success({{"applied", 3}, {"failures", Json::array()}, {"failureTitle", "Action needed"}}));
  const Json stored = ipc("rules_all")["value"];
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]["name"], "Shots");
  EXPECT_EQ(stored[0]["appliedCount"], 3);
  EXPECT_TRUE(saw_event(events, "rules-applied"));
  int favourites = 0;
  const Json records = ipc("metadata_all")["value"];
  for (const auto& [id, record] : records.items()) favourites += record["isFavorite"] == true;
  EXPECT_EQ(favourites, 3);

  // Acted on already: "new" counts nothing, "edited" counts them again.
  EXPECT_EQ(readiness(stored[0], "new"), success({{"status", "ready"}, {"count", 0}, {"all", 0}}));
  EXPECT_EQ(readiness(stored[0], "edited"), success({{"status", "ready"}, {"count", 3}, {"all", 3}}));

  EXPECT_EQ(ipc("rules_disable", {{"id", kId}}), success(nullptr));
  EXPECT_EQ(ipc("rules_all")["value"][0]["isEnabled"], false);
  EXPECT_EQ(commit(rule(kId, "Shots", kPng, kFavourite, false)),
            success({{"applied", 0}, {"failures", Json::array()}, {"failureTitle", "Something went wrong"}}));
  EXPECT_EQ(ipc("rules_delete", {{"id", kId}}), success(nullptr));
  EXPECT_EQ(ipc("rules_all"), success(Json::array()));
  EXPECT_EQ(ipc("rules_failures"), success(Json::object()));
}

TEST_F(RulesBridge, AFutureOnlyRuleWaitsForCapturesTakenAfterItsStart) {
  std::int64_t start = 0;
  const Json before = ipc("library_snapshot");
  for (const Json& capture : before["value"]["result"]["captures"]) {
    start = std::max(start, capture["capturedAt"].get<std::int64_t>());
  }
  Json future = rule(kId, "New shots", kPng, kFavourite);
  future["scope"] = "futureOnly";
  future["activeFrom"] = start + 1;
  EXPECT_EQ(readiness(future, "reEnabled"), success({{"status", "ready"}, {"count", 0}, {"all", 3}}));
  EXPECT_EQ(readiness(future, "new"), success({{"status", "ready"}, {"count", 3}, {"all", 3}}));
  const Json committed = commit(future);
  ASSERT_EQ(committed["ok"], true) << committed.dump();
  EXPECT_EQ(committed["value"]["applied"], 0);

  // A capture added now is taken after the start: the watcher's rescan ends in a run that acts on it alone.
  testing::write_file(glimbra_ / "c.png", testing::png_file(4, 3));
  const auto favourites = [this] {
    std::vector<std::string> ids;
    const Json records = ipc("metadata_all");
    for (const auto& [id, record] : records["value"].items()) {
      if (record["isFavorite"] == true) ids.push_back(id);
    }
    return ids;
  };
  ASSERT_TRUE(testing::wait_until([&] { return !favourites().empty(); }));
  std::string added;
  const Json after = ipc("library_snapshot");
  for (const Json& capture : after["value"]["result"]["captures"]) {
    if (capture["filename"] == "c.png") added = capture["id"];
  }
  EXPECT_EQ(favourites(), std::vector<std::string>{added});
  EXPECT_EQ(ipc("rules_all")["value"][0]["appliedCount"], 1);
}

TEST_F(RulesBridge, TheCountFailsWhileTheGlimbraFolderIsAwayAndComesBackWithIt) {
  const Json shots = rule(kId, "x", kPng, kFavourite);
  const Json away = success({{"status", "failed"},
                             {"reason",
                              "Glimbra Pro could not finish reading your library, so it cannot tell how many "
                              "captures this rule matches. Try again once your library has loaded."}});
  const fs::path aside = root / "aside";
  fs::rename(glimbra_, aside);
  ipc("library_rescan");
  ASSERT_TRUE(testing::wait_until([&] { return readiness(shots, "edited") == away; }));
  fs::rename(aside, glimbra_);
  ASSERT_EQ(ipc("library_rescan"), success(nullptr));
  // The watcher's pass for the two renames may run after the rescan's, and the count waits while a pass runs.
  const Json back = success({{"status", "ready"}, {"count", 3}, {"all", 3}});
  EXPECT_TRUE(testing::wait_until([&] { return readiness(shots, "edited") == back; }))
      << readiness(shots, "edited").dump();
}

TEST_F(RulesBridge, AMoveRuleFollowsItsProjectsNewName) {
  const Json move = {{"kind", "moveToProject"}, {"project", "Trips"}};
  const Json result = commit(rule(kId, "To trips", {{"kind", "shapeIs"}, {"shape", "landscape"}}, move));
  ASSERT_EQ(result["ok"], true) << result.dump();
  EXPECT_EQ(result["value"]["failures"], Json::array());
  // a.png and b.png move once they have stood still since the program first listed them, in this run or in the run
  // that comes back to them; t.png is there already.
  EXPECT_TRUE(testing::wait_until([&] { return ipc("rules_all")["value"][0]["appliedCount"] == 2; }));
  EXPECT_TRUE(fs::exists(glimbra_ / "Trips" / "a.png"));
  EXPECT_TRUE(fs::exists(glimbra_ / "Trips" / "b.png"));
  const Json stored = ipc("rules_all")["value"][0]["action"];
  ASSERT_TRUE(stored.contains("projectId")) << stored.dump();

  ASSERT_EQ(
      ipc("project_update", {{"id", stored["projectId"]}, {"name", "Journeys"}, {"icon", "star"}, {"color", "blue"}}),
      success("Journeys"));
  // A run that started from a scan before the rename may still bring the name in step with that older picture;
  // the rescan after the rename ends in a run that settles it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  Json followed = ipc("rules_all")["value"][0]["action"];
  while (followed["project"] != "Journeys" && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    followed = ipc("rules_all")["value"][0]["action"];
  }
  EXPECT_EQ(followed["project"], "Journeys");
  EXPECT_TRUE(followed.contains("projectId"));
  EXPECT_TRUE(fs::exists(glimbra_ / "Journeys" / "a.png"));
}

// A rule filing a burst of new captures into a project that is renamed once the first capture is in. Renamed through
// the program, by any chain of names, the run goes on into the project under its latest name, every capture ends
// there, and the page hears of no failure, since nothing failed. A chain that comes back to the first name is gone
// through again and again while the burst is being filed: each time the run may look for the folder just as it comes
// back. Before, a capture being filed just then was reported as "could not be moved to “Dest”: the Project “Dest” can
// no longer be found", under "Action needed", and filed by the next run all the same. Renamed by another program, the
// capture being filed at that instant is still reported; the next scan finds the folder under its new name, as the
// same project, and the rule files the rest there.
TEST_F(RulesBridge, ABurstIsFiledIntoItsProjectRenamedMidwayWithoutAnAlarmUnlessAnotherProgramRenamedIt) {
  struct Case {
    std::string name;
    bool from_screenshots;
    std::vector<std::string> renames;  // the names the program gives the project one after the other
    bool again;                        // the chain is gone through again until the burst is filed
    bool by_another_program;
  };
  const std::vector<Case> cases = {
      {"Dest, Mid, Dest", true, {"Mid", "Dest"}, true, false},
      {"Dest, Mid, Final, Dest", true, {"Mid", "Final", "Dest"}, true, false},
      {"Dest, Mid, Final", false, {"Mid", "Final"}, false, false},
      {"Dest, then Outside by another program", true, {"Outside"}, false, true},
  };
  const fs::path screenshots = root / "home" / "Pictures" / "Screenshots";
  fs::create_directories(screenshots);
  ASSERT_EQ(ipc("screenshots_connect", {{"path", screenshots.string()}})["ok"], true);
  const auto shots_in = [](const fs::path& folder) {
    std::size_t count = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
      count += entry.path().filename().string().starts_with("shot ");
    return count;
  };
  // Only the burst is upright; the captures from before lie on their side.
  const Json upright = {{"kind", "shapeIs"}, {"shape", "portrait"}};
  const std::string png = testing::png_file(3, 4);
  constexpr std::size_t kBurst = 300;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    testing::BridgeEvents events(program_->url(), program_->token());
    ASSERT_TRUE(events.connected());
    fs::create_directories(glimbra_ / "Dest");
    std::string dest;
    ASSERT_TRUE(testing::wait_until([&] { return !(dest = testing::project_id_named(*program_, "Dest")).empty(); }));
    const Json committed = commit(rule(kId, "To Dest", upright, {{"kind", "moveToProject"}, {"project", "Dest"}}));
    ASSERT_EQ(committed["ok"], true) << committed.dump();

    const fs::path from = one.from_screenshots ? screenshots : glimbra_;
    for (std::size_t i = 0; i < kBurst; ++i) testing::write_file(from / ("shot " + std::to_string(i) + ".png"), png);
    ASSERT_TRUE(testing::wait_until([&] { return shots_in(glimbra_ / "Dest") > 0; }));
    std::string last = "Dest";
    std::optional<std::size_t> left_at_first_rename;
    do {
      for (const std::string& name : one.renames) {
        if (one.by_another_program) {
          fs::rename(glimbra_ / last, glimbra_ / name);
        } else {
          ASSERT_EQ(ipc("project_update", {{"id", dest}, {"name", name}, {"icon", "star"}, {"color", "blue"}}),
                    success(name));
        }
        if (!left_at_first_rename) left_at_first_rename = shots_in(from);
        // The next rename is made, as a person makes it, once the library shows the project under its new name.
        ASSERT_TRUE(testing::wait_until([&] { return testing::project_id_named(*program_, name) == dest; }));
        last = name;
      }
    } while (one.again && shots_in(from) > 0);
    EXPECT_GT(*left_at_first_rename, 0u) << "the rule had filed the whole burst before the first rename";

    EXPECT_TRUE(testing::wait_until([&] { return shots_in(glimbra_ / last) == kBurst; }))
        << shots_in(glimbra_ / last) << " of " << kBurst << " filed";
    EXPECT_EQ(shots_in(from), 0u);
    EXPECT_TRUE(testing::wait_until([&] { return ipc("rules_all")["value"][0]["appliedCount"] == kBurst; }));
    // The failure a run reported goes with the run that files its capture.
    EXPECT_TRUE(testing::wait_until([&] { return ipc("rules_failures") == success(Json::object()); }));
    // An event sent after the runs that filed the burst: every event of theirs has come before it.
    ASSERT_EQ(ipc("screenshots_disconnect")["ok"], true);
    EXPECT_TRUE(saw_event(events, "screenshots-changed"));
    std::vector<std::string> failed;
    for (const Json& event : events.all()) {
      if (event["event"] == "rules-failed") failed.push_back(event["payload"]["message"]);
    }
    if (one.by_another_program) {
      ASSERT_FALSE(failed.empty());
      EXPECT_NE(
          failed[0].find("could not be moved to \u201cDest\u201d: the Project \u201cDest\u201d can no longer be found"),
          std::string::npos)
          << failed[0];
    } else {
      EXPECT_EQ(failed, std::vector<std::string>{});
    }

    // The next case starts from a library without the burst, the Screenshots folder connected again.
    ASSERT_EQ(ipc("rules_delete", {{"id", kId}}), success(nullptr));
    fs::remove_all(glimbra_ / last);
    ASSERT_EQ(ipc("screenshots_connect", {{"path", screenshots.string()}})["ok"], true);
    ASSERT_TRUE(testing::wait_until([&] { return testing::project_id_named(*program_, last).empty(); }));
  }
}

}  // namespace
}  // namespace glimbra
