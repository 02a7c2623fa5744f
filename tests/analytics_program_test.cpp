// Statistics recorded by the program's commands: the milestones of setting up and the file commands' events,
// through the program's own recorder into the statistics queue and settings.json.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analytics/analytics_state.h"
#include "program/app_statistics.h"
#include "settings/settings_file.h"
#include "stores/store_json.h"
#include "support/app_fixture.h"
#include "support/capture_fixtures.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::call_command;

// Each test gets a Glimbra folder under root and saved settings with the statistics notice already
// seen, so the prompt for the notice does not gate recording; the analytics state is then replaced
// by one that has a service address.
class ProgramStatistics : public testing::AppFixture {
 protected:
  // Settings are saved before open_analytics_state runs, because the state is given
  // settings_file_path() and the same statistics settings that were just written.
  void SetUp() override {
    AppFixture::SetUp();
    glimbra_ = root / "Glimbra";
    fs::create_directories(glimbra_);
    Settings settings;
    settings.statistics.stats_notice_seen = true;
    save(settings);
    // Keeps the analytics state the AppFixture built, before it is replaced, so
    // WithoutAStatisticsServiceNothingIsKeptOrStored can put it back.
    without_service_ = state().analytics;
    // The build names no statistics service; this run has one, so events are kept.
    state().analytics = analytics::open_analytics_state({.app_version = "1.0.1",
                                                         .os = "linux",
                                                         .service_address = "https://stats.example",
                                                         .settings_path = *settings_file_path(),
                                                         .queue_path = root / "analytics-queue.json",
                                                         .settings = settings.statistics});
    // Called only after the new state is in place; restart_statistics repeats the same
    // open-then-connect order.
    connect_statistics_hooks(state());
  }

  // Starts again from an empty queue and these statistics settings.
  void restart_statistics(const StatisticsSettings& statistics) {
    // Reads back what is on disk so that only the statistics part changes and the other saved
    // settings stay as earlier commands left them.
    Settings settings = *load_settings(*settings_file_path()).settings;
    settings.statistics = statistics;
    save(settings);
    // Uses a different queue file from SetUp's, so entries kept under the first queue are not read
    // into the new state.
    state().analytics = analytics::open_analytics_state({.app_version = "1.0.1",
                                                         .os = "linux",
                                                         .service_address = "https://stats.example",
                                                         .settings_path = *settings_file_path(),
                                                         .queue_path = root / "fresh-queue.json",
                                                         .settings = statistics});
    connect_statistics_hooks(state());
  }

  // Every command goes through the fixture's app; args default to an empty object for commands
  // that take none.
  CommandResult call(const std::string& name, Json args = Json::object()) {
    return call_command(*app_, name, std::move(args));
  }

  // The queue's entries as "name props xcount".
  std::vector<std::string> queued() {
    // The lock is held while copying because library scans add entries while the test reads the
    // queue.
    analytics::AnalyticsState& statistics = *state().analytics;
    std::lock_guard lock(statistics.mutex);
    std::vector<std::string> out;
    for (const analytics::QueueEntry& entry : statistics.queue.entries) {
      // For example, one entry reads `milestone_reached
      // {"milestone":"folder_connected","since_first_use":"d30_plus"} x1`.
      out.push_back(entry.name + " " + compact_json_text(entry.props) + " x" + std::to_string(entry.count));
    }
    return out;
  }

  // Falls back to an empty array when settings.json has no analyticsMilestones key, which the test
  // without a service relies on.
  Json milestones() { return saved_settings().value("analyticsMilestones", Json::array()); }

  fs::path glimbra_;
  std::shared_ptr<analytics::AnalyticsState> without_service_;
};

// Repeating a command must not repeat its milestone: two onboarding completions give one
// onboarding_completed entry and one queued line.
TEST_F(ProgramStatistics, SettingUpReachesEachMilestoneOnce) {
  ASSERT_TRUE(call("complete_product_onboarding").ok);
  ASSERT_TRUE(call("complete_product_onboarding").ok);
  // A folder chosen outside the set-up screen connects nothing.
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}}).ok);
  EXPECT_EQ(milestones(), Json::array({"onboarding_completed"}));
  // Only the call with fromSetup set adds folder_connected, after the earlier plain choice added
  // nothing.
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}, {"fromSetup", true}}).ok);

  EXPECT_EQ(milestones(), Json::array({"onboarding_completed", "folder_connected"}));
  EXPECT_EQ(queued(), (std::vector<std::string>{
                          R"(milestone_reached {"milestone":"onboarding_completed","since_first_use":"d30_plus"} x1)",
                          R"(milestone_reached {"milestone":"folder_connected","since_first_use":"d30_plus"} x1)"}));
}

// The folder is chosen without fromSetup, so no folder_connected milestone appears; the first
// successful project_create is what counts as first meaningful use.
TEST_F(ProgramStatistics, FileCommandsRecordTheirEventsAndTheFirstMeaningfulUse) {
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}}).ok);
  ASSERT_TRUE(call("library_open").ok);
  const Json project = {{"name", "Trip"}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", nullptr}};
  ASSERT_TRUE(call("project_create", project).ok);
  // A failure records the area and kind of the failure, nothing of the name.
  EXPECT_FALSE(call("project_create", project).ok);

  // The open library's scans record their own events, at their own pace.
  std::vector<std::string> commands = queued();
  std::erase_if(commands, [](const std::string& line) { return line.starts_with("library_scan "); });
  // The milestone follows project_created, and the failed second create adds only error_shown
  // without a second milestone.
  EXPECT_EQ(commands, (std::vector<std::string>{
                          R"(project_created {"with_capture":false} x1)",
                          R"(milestone_reached {"milestone":"first_meaningful_use","since_first_use":"d30_plus"} x1)",
                          R"(error_shown {"area":"organise","code":"project_create_failed"} x1)"}));
  EXPECT_EQ(milestones(), Json::array({"first_meaningful_use"}));
}

TEST_F(ProgramStatistics, WithoutAStatisticsServiceNothingIsKeptOrStored) {
  // Puts back the state from before SetUp replaced it; queued() still dereferences
  // state().analytics, so that state must exist.
  state().analytics = without_service_;
  ASSERT_TRUE(call("complete_product_onboarding").ok);
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}, {"fromSetup", true}}).ok);
  ASSERT_TRUE(call("library_open").ok);
  ASSERT_TRUE(
      call("project_create", {{"name", "Trip"}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", nullptr}}).ok);

  EXPECT_TRUE(queued().empty());
  // Commands that would record milestones with a service write none to settings.json here.
  EXPECT_EQ(milestones(), Json::array());
}

// Each command records its own events and nothing else; a failure records error_shown exactly once.
TEST_F(ProgramStatistics, EachFeatureRecordsExactlyItsEvents) {
  // Choosing the folder outside set-up records nothing, so it does not disturb the cases below.
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}}).ok);
  StatisticsSettings statistics;
  statistics.stats_notice_seen = true;
  // The first meaningful use is marked as already reached, so a first successful command in a case
  // does not add a milestone_reached line to its expectation.
  statistics.analytics_milestones = {Milestone::FirstMeaningfulUse};
  struct Case {
    const char* command;
    Json args;
    std::vector<std::string> recorded;
  };
  const Json collection = {{"name", "Receipts"}, {"icon", "star"}, {"color", "blue"}, {"withCaptures", false}};
  // App state carries over between cases: the second identical set_appearance, collection_create
  // and metadata_set differ from the first only because the first already took effect, giving
  // nothing, an error_shown, and nothing.
  const std::vector<Case> cases = {
      {"set_appearance", {{"appearance", "light"}}, {R"(setting_changed {"key":"appearance","value":"light"} x1)"}},
      {"set_appearance", {{"appearance", "light"}}, {}},
      {"thumbnails_clear", Json::object(), {R"(setting_changed {"key":"thumbnail_cache","value":"cleared"} x1)"}},
      {"collection_create", collection, {R"(collection_created {"with_captures":false} x1)"}},
      {"collection_create", collection, {R"(error_shown {"area":"organise","code":"collection_failed"} x1)"}},
      {"metadata_set",
       {{"id", "p0123456789abcdef"}, {"metadata", {{"isFavorite", true}}}, {"via", "inspector"}},
       {R"(capture_organised {"action":"favourited","via":"inspector"} x1)"}},
      {"metadata_set", {{"id", "p0123456789abcdef"}, {"metadata", {{"isFavorite", true}}}, {"via", "inspector"}}, {}},
      {"metadata_set_many",
       {{"entries", {{"pa", {{"isFavorite", true}}}, {"pb", {{"isFavorite", true}}}}}, {"via", "Menu"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    // Each case restarts with an empty queue so it sees only the lines its own command queued.
    restart_statistics(statistics);
    // The command's result is not checked; the queue is the only expectation, so failing commands
    // are covered by their error_shown line.
    call(c.command, c.args);
    EXPECT_EQ(queued(), c.recorded);
  }
}

TEST_F(ProgramStatistics, ScansRecordTheirTriggerNewCapturesAndTheFirstIndexOnce) {
  // How long a scan took depends on the machine; the rest of each line does not.
  const auto lines = [&] {
    std::vector<std::string> out;
    for (std::string line : queued()) {
      if (const auto at = line.find(R"("duration":")"); at != std::string::npos) {
        // 12 is the length of `"duration":"`, so the search finds the closing quote of the value;
        // `"duration":"x"` becomes `"duration":*`.
        line.replace(at, line.find('"', at + 12) - at + 1, R"("duration":*)");
      }
      out.push_back(std::move(line));
    }
    return out;
  };
  // Counts exact matches among the rewritten lines, so a line recorded twice gives 2.
  const auto holds = [&](const std::string& line) {
    const auto all = lines();
    return std::count(all.begin(), all.end(), line);
  };
  ASSERT_TRUE(call("choose_glimbra_folder", {{"path", glimbra_.string()}, {"fromSetup", true}}).ok);
  testing::write_file(glimbra_ / "one.png", testing::png_file(4, 3));
  ASSERT_TRUE(call("library_open").ok);
  // The scan runs apart from the command, so the test waits until three entries are queued before
  // comparing.
  ASSERT_TRUE(testing::wait_until([&] { return queued().size() >= 3; }));
  EXPECT_EQ(lines(),
            (std::vector<std::string>{
                R"(milestone_reached {"milestone":"folder_connected","since_first_use":"d30_plus"} x1)",
                R"(library_scan {"captures":"1-50","duration":*,"trigger":"initial"} x1)",
                R"(milestone_reached {"milestone":"first_index_completed","since_first_use":"d30_plus"} x1)"}));

  testing::write_file(glimbra_ / "two.png", testing::png_file(5, 3));
  testing::write_file(glimbra_ / "three.png", testing::png_file(6, 3));
  // Two new pictures are written before the rescan, which is why captures_indexed is expected with
  // x2.
  ASSERT_TRUE(call("library_rescan").ok);
  const std::string manual = R"(library_scan {"captures":"1-50","duration":*,"trigger":"manual"} x1)";
  const std::string indexed = R"(captures_indexed {"source":"library"} x2)";
  // On timeout the message shows how many lines had been queued.
  ASSERT_TRUE(testing::wait_until([&] { return holds(manual) == 1 && holds(indexed) == 1; })) << lines().size();
  EXPECT_EQ(milestones(), Json::array({"folder_connected", "first_index_completed"}));
  // The rescan completes another index, yet first_index_completed stays queued once and saved
  // once.
  EXPECT_EQ(holds(R"(milestone_reached {"milestone":"first_index_completed","since_first_use":"d30_plus"} x1)"), 1);
}

// The window may report only some events; its count is settled so that 0 and a missing count
// become 1 and anything above 10000 becomes 10000.
TEST_F(ProgramStatistics, TheWindowReportsOnlyItsOwnEventsWithASettledCount) {
  struct Case {
    Json args;
    std::optional<std::string> error;
    std::optional<std::string> recorded;
  };
  const Json screen = {{"name", "screen_viewed"}, {"props", {{"screen", "recents"}}}};
  const std::string not_window = "Not an event the window reports.";
  // setting_changed is accepted for the language key but refused for appearance, and app_opened
  // and analytics_enabled are refused outright.
  const std::vector<Case> cases = {
      {{{"event", screen}}, std::nullopt, R"(screen_viewed {"screen":"recents"} x1)"},
      {{{"event", screen}, {"count", 0}}, std::nullopt, R"(screen_viewed {"screen":"recents"} x1)"},
      {{{"event", screen}, {"count", 20000}}, std::nullopt, R"(screen_viewed {"screen":"recents"} x10000)"},
      {{{"event", screen}, {"count", 4294967295u}}, std::nullopt, R"(screen_viewed {"screen":"recents"} x10000)"},
      {{{"event", {{"name", "setting_changed"}, {"props", {{"key", "language"}, {"value", "de"}}}}}},
       std::nullopt,
       R"(setting_changed {"key":"language","value":"de"} x1)"},
      {{{"event", {{"name", "setting_changed"}, {"props", {{"key", "appearance"}, {"value", "dark"}}}}}},
       not_window,
       std::nullopt},
      {{{"event", {{"name", "app_opened"}, {"props", {{"trigger", "launch"}}}}}}, not_window, std::nullopt},
      {{{"event", {{"name", "analytics_enabled"}}}}, not_window, std::nullopt},
      {{{"event", screen}, {"count", -1}},
       "invalid args `count` for command `analytics_track`: invalid value: "
       "integer `-1`, expected u32",
       std::nullopt},
      {{{"event", screen}, {"count", "3"}},
       "invalid args `count` for command `analytics_track`: invalid type: "
       "string \"3\", expected u32",
       std::nullopt},
      {{{"event", {{"name", "app_opened"}, {"props", {{"trigger", "launch"}}}}}, {"count", 2.5}},
       "invalid args `count` for command `analytics_track`: invalid type: floating point `2.5`, expected u32",
       std::nullopt},
  };
  StatisticsSettings statistics;
  statistics.stats_notice_seen = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    // A refused or invalid call must leave the fresh queue empty, which the final check below
    // confirms.
    restart_statistics(statistics);
    const CommandResult result = call("analytics_track", c.args);
    if (c.error) {
      EXPECT_EQ(result.error, *c.error);
    } else {
      EXPECT_TRUE(result.ok) << result.error;
      // A successful report returns a null value rather than data.
      EXPECT_EQ(result.value, nullptr);
    }
    EXPECT_EQ(queued(), c.recorded ? std::vector<std::string>{*c.recorded} : std::vector<std::string>{});
  }
  // Only the start of the message is checked; an unknown event name is rejected while reading the
  // arguments.
  const std::string unknown = call("analytics_track", {{"event", {{"name", "nope"}}}}).error;
  EXPECT_TRUE(unknown.starts_with("invalid args `event` for command `analytics_track`: unknown variant `nope`"))
      << unknown;
}

TEST_F(ProgramStatistics, ConsentAndContextCommandsChangeTheStatisticsState) {
  const Json context = {
      {"locale", "pt-BR"}, {"language", "pt_br"}, {"viewMode", "list"}, {"sort", "size"}, {"inspector", false}};
  // The context returns null; its language value, not locale, later appears in the queued envelope
  // as pt_br.
  EXPECT_EQ(call("analytics_context", {{"context", context}}).value, nullptr);
  // With aggregate null and usage true, the returned preferences show aggregate true and usage
  // granted.
  EXPECT_EQ(call("analytics_prefs_set", {{"aggregate", nullptr}, {"usage", true}}).value,
            Json::parse(R"({"available":true,"noticeSeen":true,"aggregate":true,"usage":"granted","askUsage":false})"));
  EXPECT_EQ(call("analytics_prefs_get").value["usage"], "granted");
  // Granting usage queues analytics_enabled exactly once, with no properties.
  EXPECT_EQ(queued(), std::vector<std::string>{"analytics_enabled {} x1"});
  {
    std::lock_guard lock(state().analytics->mutex);
    EXPECT_EQ(state().analytics->queue.entries[0].envelope.locale, "pt_br");
  }
  // Argument errors name the first field that fails; here aggregate must be a boolean, and a
  // context missing language is refused.
  EXPECT_EQ(
      call("analytics_prefs_set", {{"aggregate", "yes"}, {"usage", nullptr}}).error,
      "invalid args `aggregate` for command `analytics_prefs_set`: invalid type: string \"yes\", expected a boolean");
  EXPECT_EQ(call("analytics_context", {{"context", {{"locale", "en"}}}}).error,
            "invalid args `context` for command `analytics_context`: missing field `language`");
  // Declining empties the queue and leaves one pending forget entry saved in settings.json.
  EXPECT_EQ(call("analytics_prefs_set", {{"aggregate", false}, {"usage", nullptr}}).value["usage"], "declined");
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(saved_settings()["analyticsForgetPending"].size(), 1u);
}

}  // namespace
}  // namespace glimbra
