// Recording statistics events: tiers, merging, caps, locales, milestones and the day arithmetic they rest on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "analytics/analytics_state.h"
#include "analytics/day.h"
#include "analytics/milestones.h"
#include "analytics/recorder.h"
#include "analytics/recording.h"
#include "settings/settings_file.h"
#include "stores/store_json.h"
#include "support/temp_folder.h"

using namespace glimbra;
using namespace glimbra::analytics;
namespace fs = std::filesystem;

namespace {

// Seconds in a day; a day number times kDay gives that day's midnight in UTC.
constexpr std::int64_t kDay = 86400;
// 2026-03-07 00:00:00 UTC.
const std::int64_t kMidnight = *days_from_civil(2026, 3, 7) * kDay;

// Only the notice is seen, so the aggregate tier is open but usage is not granted.
StatisticsSettings notice_seen() {
  StatisticsSettings settings;
  settings.stats_notice_seen = true;
  return settings;
}

// Usage consent is granted under consent version 1 with an install id; seen sets the notice flag,
// so rows can test usage without the notice.
StatisticsSettings granted(bool seen = true) {
  StatisticsSettings settings;
  settings.stats_notice_seen = seen;
  settings.usage_consent = UsageConsent::Granted;
  settings.usage_consent_version = 1;
  settings.analytics_install_id = "3f0c1d9e-8a4b-4c2d-9e1f-0a1b2c3d4e5f";
  return settings;
}

// What the queue holds, as "tier day name props xcount" lines.
std::vector<std::string> lines(AnalyticsState& state) {
  // Takes the state's mutex before reading the queue, as the recorder does.
  std::lock_guard lock(state.mutex);
  std::vector<std::string> out;
  for (const QueueEntry& e : state.queue.entries) {
    // Each line reads tier, locale, day, name, compact props, then x and the count.
    out.push_back(std::string(value_name(e.envelope.tier)) + " " + e.envelope.locale + " " + e.day + " " + e.name +
                  " " + compact_json_text(e.props) + " x" + std::to_string(e.count));
  }
  return out;
}

class AnalyticsRecording : public glimbra::testing::TempFolderTest {
 protected:
  // When settings are given, saves them to disk first so that milestone writes have a file to
  // update, then opens the state on the test's clock; nullopt leaves the settings unloaded.
  std::shared_ptr<AnalyticsState> start(std::optional<StatisticsSettings> settings,
                                        const std::string& service = "https://stats.example") {
    if (settings) {
      Settings record;
      record.statistics = *settings;
      // A false result from save_settings is the success case these tests expect.
      EXPECT_FALSE(save_settings(settings_path(), record));
    }
    return open_analytics_state({.app_version = "1.0.1",
                                 .os = "linux",
                                 .service_address = service,
                                 .settings_path = settings_path(),
                                 .queue_path = root / "analytics-queue.json",
                                 .settings = settings,
                                 .clock = [this] { return now.load(); }});
  }

  fs::path settings_path() const { return root / "settings.json"; }

  // Reads statistics back from settings.json, so a test sees what was stored rather than the
  // in-memory copy.
  StatisticsSettings settings_on_disk() const { return load_settings(settings_path()).settings->statistics; }

  // Starts at noon on 2026-03-07 UTC; atomic because the clock lambda is read from several
  // threads.
  std::atomic<std::int64_t> now{kMidnight + 12 * 3600};
};

// A view change whose alternative 3 holds SortOrder::Name; it records as control sort with value
// name.
const Event kViewSort = ViewChanged{ViewControl(std::in_place_index<3>, SortOrder::Name)};

}  // namespace

// One row of the tier rule: what the statistics state says, and the tier an event gets.
struct TierCase {
  const char* name;
  StatisticsSettings settings;
  // Whether the event may go in the aggregate tier at all.
  bool aggregate_eligible;
  bool aggregate_paused;
  bool usage_paused;
  // Expected tier; empty means the event is not recorded.
  std::optional<Tier> tier;
  bool available = true;
  bool loaded = true;
};

class AnalyticsTierRule : public ::testing::TestWithParam<TierCase> {};

TEST_P(AnalyticsTierRule, ChoosesTheTier) {
  const TierCase& row = GetParam();
  EXPECT_EQ(choose_tier({.available = row.available,
                         .settings_loaded = row.loaded,
                         .settings = row.settings,
                         .aggregate_eligible = row.aggregate_eligible,
                         .aggregate_paused = row.aggregate_paused,
                         .usage_paused = row.usage_paused}),
            row.tier);
}

namespace {

// Copies the settings and applies one change, so a row differs from granted() in a single member.
StatisticsSettings changed(StatisticsSettings settings, auto change) {
  change(settings);
  return settings;
}

}  // namespace

// Nothing is recorded without availability or loaded settings. Usage is chosen when consent is
// granted under version 1 with a non-empty install id and usage is not paused. An event that is
// not aggregate-eligible can take usage without the notice (UsageOnlyEventWithoutNotice), but an
// eligible one gets no tier until the notice is seen. Declined consent, a missing id or another
// consent version drop an eligible event back to aggregate.
INSTANTIATE_TEST_SUITE_P(
    Rows, AnalyticsTierRule,
    ::testing::Values(
        TierCase{"Unavailable", granted(), true, false, false, std::nullopt, false},
        TierCase{"SettingsNotLoaded", granted(), true, false, false, std::nullopt, true, false},
        TierCase{"AggregateOffEvenWithUsage", changed(granted(), [](auto& s) { s.aggregate_allowed = false; }), false,
                 false, false, std::nullopt},
        TierCase{"UsageOnlyEventWithoutNotice", granted(false), false, false, false, Tier::Usage},
        TierCase{"UsageOnlyEventUsagePaused", granted(), false, false, true, std::nullopt},
        TierCase{"EligibleWithoutNotice", granted(false), true, false, false, std::nullopt},
        TierCase{"EligibleGranted", granted(), true, false, false, Tier::Usage},
        TierCase{"EligibleUsagePaused", granted(), true, false, true, Tier::Aggregate},
        TierCase{"BothPaused", granted(), true, true, true, std::nullopt},
        TierCase{"NoticeOnly", notice_seen(), true, false, false, Tier::Aggregate},
        TierCase{"NoticeOnlyAggregatePaused", notice_seen(), true, true, false, std::nullopt},
        TierCase{"NoticeOnlyUsageOnlyEvent", notice_seen(), false, false, false, std::nullopt},
        TierCase{"Fresh", StatisticsSettings{}, true, false, false, std::nullopt},
        TierCase{"Declined", changed(granted(), [](auto& s) { s.usage_consent = UsageConsent::Declined; }), true, false,
                 false, Tier::Aggregate},
        TierCase{"GrantedWithoutId", changed(granted(), [](auto& s) { s.analytics_install_id.reset(); }), true, false,
                 false, Tier::Aggregate},
        TierCase{"GrantedWithEmptyId", changed(granted(), [](auto& s) { s.analytics_install_id = ""; }), false, false,
                 false, std::nullopt},
        TierCase{"GrantedUnderAnotherConsentVersion", changed(granted(), [](auto& s) { s.usage_consent_version = 2; }),
                 true, false, false, Tier::Aggregate},
        TierCase{"GrantedWithoutConsentVersion", changed(granted(), [](auto& s) { s.usage_consent_version.reset(); }),
                 false, false, false, std::nullopt}),
    [](const ::testing::TestParamInfo<TierCase>& info) { return std::string(info.param.name); });

// A count of 0 stores nothing and leaves the queue clean; later counts add to one entry and stop
// at 10000: 9990 + 5 = 9995, adding 20 caps it at 10000, and the uint64 maximum neither wraps nor
// lifts it. A new entry starting at 25000 is also held to 10000.
TEST_F(AnalyticsRecording, CountsAreMergedAndHeldAtTheCap) {
  auto state = start(notice_seen());
  analytics_record_event(*state, kViewSort, 0);
  EXPECT_FALSE(state->queue_dirty);
  EXPECT_TRUE(state->queue.entries.empty());

  analytics_record_event(*state, kViewSort, 9990);
  analytics_record_event(*state, kViewSort, 5);
  EXPECT_TRUE(state->queue_dirty);
  EXPECT_EQ(
      lines(*state),
      (std::vector<std::string>{R"(aggregate en 2026-03-07 view_changed {"control":"sort","value":"name"} x9995)"}));
  analytics_record_event(*state, kViewSort, 20);
  analytics_record_event(*state, kViewSort, std::numeric_limits<std::uint64_t>::max());
  analytics_record_event(*state, ProjectRenamed{}, 25000);
  EXPECT_EQ(lines(*state), (std::vector<std::string>{
                               R"(aggregate en 2026-03-07 view_changed {"control":"sort","value":"name"} x10000)",
                               "aggregate en 2026-03-07 project_renamed {} x10000"}));
}

// Three app_active records with counts 1, 2 and 3 still give x1, since app_active counts once per
// entry and day; other props make a second entry. The day turns exactly at kMidnight + kDay, and
// one second earlier still lands on 03-07.
TEST_F(AnalyticsRecording, AppActiveCountsOnceADayAndDaysTurnAtUtcMidnight) {
  auto state = start(notice_seen());
  const AppActive active{true, true, Returning::New, "2026-03"};
  for (int i = 0; i < 3; ++i) analytics_record_event(*state, active, 1 + i);
  analytics_record_event(*state, AppActive{false, false, Returning::D1, "2026-03"}, 1);
  now = kMidnight + kDay - 1;
  analytics_record_event(*state, ProjectRenamed{}, 1);
  now = kMidnight + kDay;
  analytics_record_event(*state, ProjectRenamed{}, 1);
  analytics_record_event(*state, active, 4);
  EXPECT_EQ(
      lines(*state),
      (std::vector<std::string>{
          R"(aggregate en 2026-03-07 app_active {"cohort":"2026-03","month_first":true,"returning":"new","week_first":true} x1)",
          R"(aggregate en 2026-03-07 app_active {"cohort":"2026-03","month_first":false,"returning":"d1","week_first":false} x1)",
          "aggregate en 2026-03-07 project_renamed {} x1", "aggregate en 2026-03-08 project_renamed {} x1",
          R"(aggregate en 2026-03-08 app_active {"cohort":"2026-03","month_first":true,"returning":"new","week_first":true} x1)"}));
}

// Fills the queue to kMaxQueueEntries with distinct names and clears the dirty flag, so the next
// checks see only what recording does at the limit.
TEST_F(AnalyticsRecording, AFullQueueDropsNewEventsButStillCountsKnownOnes) {
  auto state = start(notice_seen());
  analytics_record_event(*state, kViewSort, 1);
  {
    std::lock_guard lock(state->mutex);
    for (std::size_t i = 1; i < kMaxQueueEntries; ++i) {
      state->queue.entries.push_back(
          {state->queue.entries[0].envelope, "2026-03-07", "filler" + std::to_string(i), Json::object(), 1});
    }
    state->queue_dirty = false;
  }
  // A new event at the limit is not added, yet the queue is still marked dirty.
  analytics_record_event(*state, ProjectRenamed{}, 1);
  EXPECT_TRUE(state->queue_dirty);
  EXPECT_EQ(state->queue.entries.size(), kMaxQueueEntries);
  // An event already in the queue still merges, 1 + 6 = 7, without growing the queue.
  analytics_record_event(*state, kViewSort, 6);
  EXPECT_EQ(state->queue.entries[0].count, 7u);
  EXPECT_EQ(state->queue.entries.size(), kMaxQueueEntries);
}

// The page context comes first, then the queue's locale, then en. Page locales are reduced to the
// envelope's forms (pt-BR to pt_br, zh-CN to zh); es-ES is recorded as en, not as the queue's ko,
// which is why the en line counts 2.
TEST_F(AnalyticsRecording, EnvelopeLocaleComesFromThePageThenTheQueueThenEnglish) {
  auto state = start(notice_seen());
  analytics_record_event(*state, ProjectRenamed{}, 1);
  state->queue.locale = "ko";
  analytics_record_event(*state, ProjectRenamed{}, 1);
  for (const char* page_locale : {"pt-BR", "es-ES", "zh-CN"}) {
    state->context = Context{.locale = page_locale};
    analytics_record_event(*state, ProjectRenamed{}, 1);
  }
  EXPECT_EQ(lines(*state),
            (std::vector<std::string>{
                "aggregate en 2026-03-07 project_renamed {} x2", "aggregate ko 2026-03-07 project_renamed {} x1",
                "aggregate pt_br 2026-03-07 project_renamed {} x1", "aggregate zh 2026-03-07 project_renamed {} x1"}));
  // Entries keep the envelope fields given at open time, with the tier that was chosen.
  EXPECT_EQ(state->queue.entries[0].envelope, (Envelope{Tier::Aggregate, "1.0.1", "linux", "en"}));
}

TEST_F(AnalyticsRecording, ConsentDecidesTheTierOfEachEvent) {
  // A default snapshot; like analytics_enabled it only goes out in the usage tier, as the rows
  // show.
  const StateSnapshot snapshot{};
  struct Row {
    const char* name;
    StatisticsSettings settings;
    std::int64_t usage_paused_until;
    std::vector<std::string> expected;
  };
  // The props that a default StateSnapshot records.
  const std::string snapshot_line =
      R"(usage en 2026-03-07 state_snapshot {"appearance":"dark","captures":"0","collections":"0","inspector":false,"language":"system","projects":"0","rules":"0","screenshots_source":false,"sort":"newest","view_mode":"grid"} x1)";
  // With the notice unseen, the usage-only events go out as usage but the aggregate-eligible
  // project_created is dropped; a usage pause ending one second after now leaves only
  // project_created, as aggregate; aggregate off keeps nothing; a missing id falls back to
  // aggregate.
  const std::vector<Row> rows = {
      {"granted, notice unseen", granted(false), 0, {snapshot_line, "usage en 2026-03-07 analytics_enabled {} x1"}},
      {"granted, usage paused",
       granted(),
       now + 1,
       {R"(aggregate en 2026-03-07 project_created {"with_capture":true} x1)"}},
      {"aggregate off", changed(granted(), [](auto& s) { s.aggregate_allowed = false; }), 0, {}},
      {"granted without id",
       changed(granted(), [](auto& s) { s.analytics_install_id.reset(); }),
       0,
       {R"(aggregate en 2026-03-07 project_created {"with_capture":true} x1)"}},
      {"granted, all allowed",
       granted(),
       0,
       {snapshot_line, "usage en 2026-03-07 analytics_enabled {} x1",
        R"(usage en 2026-03-07 project_created {"with_capture":true} x1)"}}};
  for (const Row& row : rows) {
    StatisticsSettings settings = row.settings;
    // FirstMeaningfulUse is already reached, so project_created adds no milestone_reached line to
    // the expected lists.
    settings.analytics_milestones = {Milestone::FirstMeaningfulUse};
    auto state = start(settings);
    // Set after opening; now + 1 is still in the future when the events are recorded.
    state->queue.usage_paused_until = row.usage_paused_until;
    analytics_record_event(*state, snapshot, 1);
    analytics_record_event(*state, AnalyticsEnabled{}, 1);
    analytics_record_event(*state, ProjectCreated{true}, 1);
    EXPECT_EQ(lines(*state), row.expected) << row.name;
  }
}

// Covers three refusals: an http service, unloaded settings, and props that fail the event checks
// (a cohort with a slash, this app version, this error area and code).
TEST_F(AnalyticsRecording, NothingIsKeptWithoutStatisticsOrWithBadProps) {
  auto unavailable = start(notice_seen(), "http://stats.example");
  analytics_record_event(*unavailable, ProjectRenamed{}, 1);
  EXPECT_FALSE(may_record(*unavailable));

  auto unloaded = start(std::nullopt);
  analytics_record_event(*unloaded, ProjectRenamed{}, 1);
  EXPECT_FALSE(may_record(*unloaded));

  auto state = start(notice_seen());
  EXPECT_TRUE(may_record(*state));
  analytics_record_event(*state, AppActive{true, true, Returning::New, "2026/03"}, 1);
  analytics_record_event(*state, AppUpdated{"1.0.12345"}, 1);
  analytics_record_event(*state, ErrorShown{ErrorArea::Update, ErrorCode::MoveFailed}, 1);
  // No refused event marks any queue dirty.
  for (auto* s : {unavailable.get(), unloaded.get(), state.get()}) {
    EXPECT_TRUE(s->queue.entries.empty());
    EXPECT_FALSE(s->queue_dirty);
  }
}

// The recorder turns name-and-props JSON into events, and the count passes through unchanged (x3).
TEST_F(AnalyticsRecording, TheCommandsRecorderKeepsOnlyEventsThatRead) {
  auto state = start(notice_seen());
  const StatisticsRecorder record = statistics_recorder(state);
  record(Json{{"name", "capture_organised"}, {"props", {{"action", "renamed"}, {"via", "keyboard"}}}}, 3);
  record(Json{{"name", "project_renamed"}}, 1);
  // A name or text of the user's never travels: a props member that is no field drops the event.
  record(Json{{"name", "project_created"}, {"props", {{"with_capture", true}, {"name", "Trip"}}}}, 1);
  // These props are refused, as is error_shown with area update and code move_failed, matching the
  // typed event refused above.
  record(Json{{"name", "capture_organised"}, {"props", {{"action", "moved"}, {"via", "menu"}}}}, 1);
  record(Json{{"name", "error_shown"}, {"props", {{"area", "update"}, {"code", "move_failed"}}}}, 1);
  EXPECT_EQ(lines(*state), (std::vector<std::string>{
                               R"(aggregate en 2026-03-07 capture_organised {"action":"renamed","via":"keyboard"} x3)",
                               "aggregate en 2026-03-07 project_renamed {} x1"}));
  // Without a state there is no recorder; the callable it returns is empty.
  EXPECT_FALSE(statistics_recorder(nullptr));
}

// The first use day is 03-01, six days before today, so the milestone's since_first_use bucket is
// d1_6.
TEST_F(AnalyticsRecording, FirstMeaningfulUseIsReachedOnce) {
  StatisticsSettings settings = notice_seen();
  settings.analytics_first_use_day = "2026-03-01";
  auto state = start(settings);
  // With these actions and methods, these events do not count as meaningful use.
  for (const Event& plain : {Event(CaptureOrganised{OrganiseAction::Renamed, Method::Menu}),
                             Event(SearchPerformed{SearchSurface::Captures, SearchResults::None}),
                             Event(TagChanged{MembershipAction::Removed, TagVia::Inspector}),
                             Event(CollectionMembershipChanged{MembershipAction::Removed, MembershipMethod::Drag})}) {
    analytics_record_event(*state, plain, 1);
  }
  EXPECT_TRUE(settings_on_disk().analytics_milestones.empty());

  // A favourite through the inspector reaches the milestone; the search with results that follows
  // must not add a second one.
  analytics_record_event(*state, CaptureOrganised{OrganiseAction::Favourited, Method::Inspector}, 1);
  analytics_record_event(*state, SearchPerformed{SearchSurface::Projects, SearchResults::From1To10}, 1);
  EXPECT_EQ(settings_on_disk().analytics_milestones, std::vector<Milestone>{Milestone::FirstMeaningfulUse});
  // Both the file and the state's copy hold the milestone.
  EXPECT_EQ(state->settings.analytics_milestones, std::vector<Milestone>{Milestone::FirstMeaningfulUse});
  const auto all = lines(*state);
  EXPECT_EQ(
      std::count(
          all.begin(), all.end(),
          R"(aggregate en 2026-03-07 milestone_reached {"milestone":"first_meaningful_use","since_first_use":"d1_6"} x1)"),
      1);

  // Once the copy holds the milestone, a meaningful event does not touch settings.json.
  fs::remove(settings_path());
  analytics_record_event(*state, ProjectCreated{false}, 1);
  // Had the recorder rewritten settings.json, the file would exist again here.
  EXPECT_FALSE(fs::exists(settings_path()));
}

// FirstIndexCompleted before the earlier milestones is neither stored nor recorded; later calls
// store each milestone once, in call order, ignoring the repeat. With no first use day the bucket
// is d30_plus.
TEST_F(AnalyticsRecording, MilestonesAreStoredOnceAndInTheirOrder) {
  auto state = start(notice_seen());
  record_milestone(*state, Milestone::FirstIndexCompleted);
  EXPECT_TRUE(settings_on_disk().analytics_milestones.empty());
  EXPECT_TRUE(state->queue.entries.empty());

  record_milestone(*state, Milestone::OnboardingCompleted);
  record_milestone(*state, Milestone::OnboardingCompleted);
  record_milestone(*state, Milestone::FolderConnected);
  record_milestone(*state, Milestone::FirstIndexCompleted);
  EXPECT_EQ(settings_on_disk().analytics_milestones,
            (std::vector<Milestone>{Milestone::OnboardingCompleted, Milestone::FolderConnected,
                                    Milestone::FirstIndexCompleted}));
  EXPECT_EQ(
      lines(*state),
      (std::vector<std::string>{
          R"(aggregate en 2026-03-07 milestone_reached {"milestone":"onboarding_completed","since_first_use":"d30_plus"} x1)",
          R"(aggregate en 2026-03-07 milestone_reached {"milestone":"folder_connected","since_first_use":"d30_plus"} x1)",
          R"(aggregate en 2026-03-07 milestone_reached {"milestone":"first_index_completed","since_first_use":"d30_plus"} x1)"}));
}

// With fresh settings the notice is unseen, so record_milestone neither stores nor queues the
// milestone, and it is not marked as reached.
TEST_F(AnalyticsRecording, MilestoneWaitsWhileStatisticsMayNotBeRecorded) {
  auto state = start(StatisticsSettings{});
  record_milestone(*state, Milestone::OnboardingCompleted);
  EXPECT_TRUE(settings_on_disk().analytics_milestones.empty());
  EXPECT_TRUE(state->queue.entries.empty());

  // The notice seen later: the milestone is reached again and now kept.
  Settings seen;
  seen.statistics = notice_seen();
  ASSERT_FALSE(save_settings(settings_path(), seen));
  {
    std::lock_guard lock(state->mutex);
    // Brings the in-memory copy in line with the file, under the mutex.
    state->settings = notice_seen();
  }
  record_milestone(*state, Milestone::OnboardingCompleted);
  EXPECT_EQ(settings_on_disk().analytics_milestones, std::vector<Milestone>{Milestone::OnboardingCompleted});
  EXPECT_EQ(state->queue.entries.size(), 1u);
}

// Another writer changes unrelated settings under the settings-file lock; record_milestone must
// reload the file and add only the milestone, after which the state's copy equals the statistics
// on disk.
TEST_F(AnalyticsRecording, MilestoneKeepsWhatOtherWritersSavedMeanwhile) {
  auto state = start(notice_seen());
  {
    const auto lock = lock_settings_file();
    Settings record = *load_settings(settings_path()).settings;
    record.appearance = Appearance::Light;
    record.glimbra_folder = "/home/ana/Glimbra";
    record.statistics.last_active_day = "2026-03-06";
    ASSERT_FALSE(save_settings(settings_path(), record));
  }
  record_milestone(*state, Milestone::OnboardingCompleted);
  const Settings after = *load_settings(settings_path()).settings;
  EXPECT_EQ(after.appearance, Appearance::Light);
  EXPECT_EQ(after.glimbra_folder, "/home/ana/Glimbra");
  EXPECT_EQ(after.statistics.last_active_day, "2026-03-06");
  EXPECT_EQ(after.statistics.analytics_milestones, std::vector<Milestone>{Milestone::OnboardingCompleted});
  EXPECT_EQ(state->settings, after.statistics);
}

// With a directory where settings.json was, the milestone cannot be stored, and no
// milestone_reached entry is queued either.
TEST_F(AnalyticsRecording, UnreadableSettingsRecordNoMilestone) {
  auto state = start(notice_seen());
  fs::remove(settings_path());
  fs::create_directory(settings_path());
  record_milestone(*state, Milestone::OnboardingCompleted);
  EXPECT_TRUE(state->queue.entries.empty());
}

// Days since first use fall into 0, 1 to 6, 7 to 29 and 30 or more: 01-16 is 6 days after the
// first day, 01-17 is 7, 02-08 is 29 and 02-09 is 30. A today before the first day falls in D0,
// and no first day or an impossible one gives D30Plus.
TEST(AnalyticsMilestones, SinceFirstUseBuckets) {
  const std::int64_t first = *parse_day("2025-01-10");
  const std::vector<std::pair<std::string, SinceFirstUse>> rows = {
      {"2025-01-10", SinceFirstUse::D0},      {"2025-01-16", SinceFirstUse::D1To6},
      {"2025-01-17", SinceFirstUse::D7To29},  {"2025-02-08", SinceFirstUse::D7To29},
      {"2025-02-09", SinceFirstUse::D30Plus}, {"2025-01-01", SinceFirstUse::D0}};
  for (const auto& [today, bucket] : rows) {
    EXPECT_EQ(since_first_use("2025-01-10", *parse_day(today)), bucket) << today;
  }
  EXPECT_EQ(since_first_use(std::nullopt, first), SinceFirstUse::D30Plus);
  EXPECT_EQ(since_first_use("2025-02-30", first), SinceFirstUse::D30Plus);
}

// Accepts an optional plus sign, unpadded or zero-padded fields and years from 0; refuses
// impossible dates, empty or signed fields, trailing text, year 40000 and over-long numbers. Day
// 19782 is 2024-02-29, which day_text and month_text turn back into text.
TEST(AnalyticsDays, ParseDayTakesRealDatesOnly) {
  const std::vector<std::pair<std::string, std::optional<std::int64_t>>> rows = {
      {"2024-02-29", 19782},
      {"1969-12-31", -1},
      {"1970-01-01", 0},
      {"+2025-1-5", *days_from_civil(2025, 1, 5)},
      {"2025-03-07", *days_from_civil(2025, 3, 7)},
      {"000002025-003-007", *days_from_civil(2025, 3, 7)},
      {"0000-03-01", *days_from_civil(0, 3, 1)},
      {"2025-02-29", std::nullopt},
      {"2025-04-31", std::nullopt},
      {"2025-13-01", std::nullopt},
      {"2025-00-10", std::nullopt},
      {"2025-01-00", std::nullopt},
      {"2025-01-05-", std::nullopt},
      {"2025-01", std::nullopt},
      {"-2025-01-05", std::nullopt},
      {"2025--01-05", std::nullopt},
      {"2025-+-1-05", std::nullopt},
      {"2025-01-05 ", std::nullopt},
      {"2025-1a-05", std::nullopt},
      {"99999999999999999999-01-01", std::nullopt},
      {"40000-01-01", std::nullopt},
      {"2025-4294967297-01", std::nullopt},
      {"", std::nullopt}};
  for (const auto& [text, day] : rows) EXPECT_EQ(parse_day(text), day) << text;
  EXPECT_EQ(day_text(0), "1970-01-01");
  EXPECT_EQ(day_text(19782), "2024-02-29");
  EXPECT_EQ(day_text(*days_from_civil(12, 5, 9)), "0012-05-09");
  EXPECT_EQ(month_text(19782), "2024-02");
  // A time a few seconds before the epoch gives day 0; a day runs through second 86399.
  EXPECT_EQ(day_of_time(-5), 0);
  EXPECT_EQ(day_of_time(86399), 0);
  EXPECT_EQ(day_of_time(86400), 1);
}

// Covers 2,000,001 consecutive days; the civil conversion round trips for every one, but day_text
// writes days before year 0 with a leading minus, which parse_day refuses.
TEST(AnalyticsDays, DayNumbersRoundTripOverTwoMillionDays) {
  const std::int64_t year_zero = *days_from_civil(0, 1, 1);
  for (std::int64_t day = -1000000; day <= 1000000; ++day) {
    const CivilDate date = civil_from_days(day);
    ASSERT_EQ(days_from_civil(date.year, date.month, date.day), day);
    if (day >= year_zero) {
      ASSERT_EQ(parse_day(day_text(day)), day) << day_text(day);
    } else {
      ASSERT_EQ(parse_day(day_text(day)), std::nullopt) << day_text(day);
    }
  }
  // Day -1000000 prints as year -768, padded to four digits.
  EXPECT_EQ(day_text(-1000000), "-0768-02-04");
}

// Sums clamp at either end of int64 instead of wrapping, and a sum that stays in range, such as
// kMin + kMax = -1, is exact.
TEST(AnalyticsDays, SumsSaturate) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(saturating_add(1, 2), 3);
  EXPECT_EQ(saturating_add(kMax - 1, 21600), kMax);
  EXPECT_EQ(saturating_add(kMax, kMax), kMax);
  EXPECT_EQ(saturating_add(kMin, -1), kMin);
  EXPECT_EQ(saturating_add(kMin, kMax), -1);
}

// Eight threads record at once while the queue is saved and the page's context changes; every count arrives,
// the first meaningful use is stored and recorded once, and the file holds what memory holds.
TEST_F(AnalyticsRecording, EightThreadsRecordAtOnce) {
  // Each of the eight threads records 1500 single events, cycling through five events by (i + t) %
  // 5; 1500 is a multiple of 5, so each event gets 300 per thread and 2400 in all, below the 10000
  // cap.
  auto state = start(notice_seen());
  constexpr int kThreads = 8;
  constexpr int kPerThread = 1500;
  const std::vector<Event> events = {
      kViewSort,
      ViewChanged{ViewControl(std::in_place_index<8>, PanelVisibility::Hidden)},
      ScreenViewed{ScreenName::Projects},
      NoteChanged{NoteAction::Edited},
      CaptureOrganised{OrganiseAction::Favourited, Method::Drag},
  };
  std::atomic<bool> recording{true};
  // Saves in a loop, so saves interleave with recording.
  std::thread saver([&] {
    while (recording) save_analytics_queue(*state);
  });
  // Keeps replacing the context and marking the queue dirty under the mutex, so the saver keeps
  // writing while entries change.
  std::thread context([&] {
    while (recording) {
      std::lock_guard lock(state->mutex);
      state->context = Context{.locale = "en"};
      state->queue_dirty = true;
    }
  });
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        analytics_record_event(*state, events[static_cast<std::size_t>(i + t) % events.size()], 1);
        // Calls may_record now and then, so its lock is taken alongside the recorders' locks.
        if (i % 100 == 0) may_record(*state);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // The helpers stop only after every recorder has finished, so the final checks see every count.
  recording = false;
  saver.join();
  context.join();

  std::uint64_t total = 0;
  std::size_t milestones = 0;
  // The milestone must appear exactly once, with count 1, even though eight threads race through
  // meaningful events.
  for (const QueueEntry& e : state->queue.entries) {
    if (e.name == "milestone_reached") {
      ++milestones;
      EXPECT_EQ(e.count, 1u);
    } else {
      total += e.count;
      // Every entry other than the milestone holds 8 * 1500 / 5 = 2400.
      EXPECT_EQ(e.count, kThreads * kPerThread / events.size());
    }
  }
  EXPECT_EQ(total, std::uint64_t{kThreads} * kPerThread);
  EXPECT_EQ(milestones, 1u);
  EXPECT_EQ(settings_on_disk().analytics_milestones, std::vector<Milestone>{Milestone::FirstMeaningfulUse});

  // A final save after the threads stop writes the last state, and loading it back must give the
  // in-memory queue.
  save_analytics_queue(*state);
  EXPECT_EQ(load_analytics_queue(root / "analytics-queue.json"), state->queue);
}
