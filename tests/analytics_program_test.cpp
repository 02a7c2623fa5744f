// Statistics recorded by the program's commands: the milestones of setting up and the file commands' events,
// through the program's own recorder into the statistics queue and settings.json.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analytics/analytics_state.h"
#include "settings/settings_file.h"
#include "stores/store_json.h"
#include "support/app_fixture.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::call_command;

class ProgramStatistics : public testing::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    glimbra_ = root / "Glimbra";
    fs::create_directories(glimbra_);
    Settings settings;
    settings.statistics.stats_notice_seen = true;
    save(settings);
    without_service_ = state().analytics;
    // The build names no statistics service; this run has one, so events are kept.
    state().analytics = analytics::open_analytics_state({.app_version = "1.0.1",
                                                         .os = "linux",
                                                         .service_address = "https://stats.example",
                                                         .settings_path = *settings_file_path(),
                                                         .queue_path = root / "analytics-queue.json",
                                                         .settings = settings.statistics});
  }

  CommandResult call(const std::string& name, Json args = Json::object()) {
    return call_command(*app_, name, std::move(args));
  }

  // The queue's entries as "name props xcount".
  std::vector<std::string> queued() {
    analytics::AnalyticsState& statistics = *state().analytics;
    std::lock_guard lock(statistics.mutex);
    std::vector<std::string> out;
    for (const analytics::QueueEntry& entry : statistics.queue.entries) {
      out.push_back(entry.name + " " + compact_json_text(entry.props) + " x" + std::to_string(entry.count));
    }
    return out;
  }

  Json milestones() { return saved_settings().value("analyticsMilestones", Json::array()); }

  fs::path glimbra_;
  std::shared_ptr<analytics::AnalyticsState> without_service_;
};

TEST_F(ProgramStatistics, SettingUpReachesEachMilestoneOnce) {
  ASSERT_TRUE(call("complete_product_onboarding").ok);
  ASSERT_TRUE(call("complete_product_onboarding").ok);
  // A folder chosen outside the set-up screen connects nothing.
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}}).ok);
  EXPECT_EQ(milestones(), Json::array({"onboarding_completed"}));
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}, {"fromSetup", true}}).ok);

  EXPECT_EQ(milestones(), Json::array({"onboarding_completed", "folder_connected"}));
  EXPECT_EQ(queued(), (std::vector<std::string>{
                          R"(milestone_reached {"milestone":"onboarding_completed","since_first_use":"d30_plus"} x1)",
                          R"(milestone_reached {"milestone":"folder_connected","since_first_use":"d30_plus"} x1)"}));
}

TEST_F(ProgramStatistics, FileCommandsRecordTheirEventsAndTheFirstMeaningfulUse) {
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}}).ok);
  ASSERT_TRUE(call("library_open").ok);
  const Json project = {{"name", "Trip"}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", nullptr}};
  ASSERT_TRUE(call("project_create", project).ok);
  // A failure records the area and kind of the failure, nothing of the name.
  EXPECT_FALSE(call("project_create", project).ok);

  EXPECT_EQ(queued(), (std::vector<std::string>{
                          R"(project_created {"with_capture":false} x1)",
                          R"(milestone_reached {"milestone":"first_meaningful_use","since_first_use":"d30_plus"} x1)",
                          R"(error_shown {"area":"organise","code":"project_create_failed"} x1)"}));
  EXPECT_EQ(milestones(), Json::array({"first_meaningful_use"}));
}

TEST_F(ProgramStatistics, WithoutAStatisticsServiceNothingIsKeptOrStored) {
  state().analytics = without_service_;
  ASSERT_TRUE(call("complete_product_onboarding").ok);
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}, {"fromSetup", true}}).ok);
  ASSERT_TRUE(call("library_open").ok);
  ASSERT_TRUE(
      call("project_create", {{"name", "Trip"}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", nullptr}}).ok);

  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(milestones(), Json::array());
}

}  // namespace
}  // namespace glimbra
