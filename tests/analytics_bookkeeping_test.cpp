// The statistics bookkeeping on settings.json: the start-up, activity and daily passes, the state snapshot,
// the consent changes and the page's context.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analytics/activity.h"
#include "analytics/analytics_state.h"
#include "analytics/day.h"
#include "analytics/prefs.h"
#include "analytics/recording.h"
#include "analytics/snapshot.h"
#include "settings/settings_commands.h"
#include "settings/settings_file.h"
#include "stores/store_json.h"
#include "support/program_folders.h"

using namespace glimbra;
using namespace glimbra::analytics;
namespace fs = std::filesystem;

namespace {

// Seconds in one day; tests move the fake clock forward by whole multiples of it.
constexpr std::int64_t kDay = 86400;
// The install id every granted start state holds; tests check whether it stays, is replaced, or
// lands on the forget list.
const std::string kOldId = "3f0c1d9e-8a4b-4c2d-9e1f-0a1b2c3d4e5f";

// Seconds of 12:00 on the given civil date, counted from day zero of days_from_civil; the optional
// is dereferenced unchecked, so only real dates may be passed.
std::int64_t noon_of(std::int64_t year, unsigned month, unsigned day) {
  return *days_from_civil(year, month, day) * kDay + 12 * 3600;
}

// Settings where only the statistics notice is marked seen; nothing is counted before that flag is
// set, so most cases start here.
StatisticsSettings notice_seen() {
  StatisticsSettings settings;
  settings.stats_notice_seen = true;
  return settings;
}

// Usage consent granted under `version` with kOldId as install id; the consent table treats
// version 1 as the current one, so granted(2) reads as "unset".
StatisticsSettings granted(std::uint32_t version = 1) {
  StatisticsSettings settings = notice_seen();
  settings.usage_consent = UsageConsent::Granted;
  settings.usage_consent_version = version;
  settings.analytics_install_id = kOldId;
  return settings;
}

// Each test gets its own program folders under `root` and a settings.json there, plus a fake clock
// `now` that the state reads through a lambda.
class Bookkeeping : public glimbra::testing::ProgramFoldersTest {
 protected:
  // A statistics state over settings.json holding `statistics` (and a Glimbra folder when `existing`).
  std::shared_ptr<AnalyticsState> start(const StatisticsSettings& statistics, bool existing = false) {
    // Fills the settings file from `statistics` before opening the state, so on_disk() can be
    // compared with the state's own copy.
    Settings settings;
    settings.statistics = statistics;
    if (existing) settings.glimbra_folder = (root / "Glimbra").string();
    // save_settings must report no error; a failed write would otherwise pass unnoticed and later
    // disk checks would read stale data.
    EXPECT_FALSE(save_settings(path(), settings));
    // Loops call start several times over the same root, so the queue file is removed each time to
    // give every case a state without an earlier case's entries.
    fs::remove(root / "analytics-queue.json");
    // The clock lambda reads `now` on every call, so assigning `now` after start still moves the
    // time the state sees.
    return open_analytics_state({.app_version = "1.2.0",
                                 .os = "linux",
                                 .service_address = "https://stats.example",
                                 .settings_path = path(),
                                 .queue_path = root / "analytics-queue.json",
                                 .settings = statistics,
                                 .clock = [this] { return now.load(); }});
  }

  // Dereferences the folder lookup unchecked; the fixture is relied on to provide a settings file
  // path.
  fs::path path() const { return *settings_file_path(); }
  // Reloads settings.json on each call, so checks see what was saved, not what the state holds in
  // memory.
  StatisticsSettings on_disk() const { return load_settings(path()).settings->statistics; }

  // The queue as "name props" lines.
  static std::vector<std::string> recorded(AnalyticsState& state) {
    // The queue is read under the state's mutex, the same lock the state's own code is expected to
    // hold while changing it.
    std::lock_guard lock(state.mutex);
    std::vector<std::string> out;
    // Each entry becomes its name, a space and its compact props, for example app_opened
    // {"trigger":"launch"}.
    for (const QueueEntry& e : state.queue.entries) out.push_back(e.name + " " + compact_json_text(e.props));
    return out;
  }

  // Noon on a Monday, so week_first in the daily pass can be traced by hand against a Sunday the
  // day before.
  std::atomic<std::int64_t> now{noon_of(2026, 3, 9)};  // a Monday
};

// Each case runs the daily pass twice; the second run must add nothing, so a counted day yields
// exactly one app_active entry.
TEST_F(Bookkeeping, TheDayIsCountedOnceWithTheAbsenceBeforeIt) {
  struct Case {
    const char* name;
    std::int64_t today;
    std::optional<std::string> last_active;
    std::optional<std::string> app_active;  // its props, or none when nothing is recorded
  };
  // Buckets traced from the rows: a gap of 1 day is d1, 2 to 7 days d2_7 (9 to 16 March), 8 to 30
  // d8_30 (9 March to 8 April is 30), 31 and more d31_plus; weeks begin on Monday, so Saturday 31
  // January and Sunday 1 February share one week and week_first is false; an unreadable last day
  // counts as a new user.
  const std::vector<Case> cases = {
      {"first day", noon_of(2026, 3, 9), std::nullopt,
       R"({"cohort":"2026-03","month_first":true,"returning":"new","week_first":true})"},
      {"Sunday, then Monday", noon_of(2026, 3, 9), "2026-03-08",
       R"({"cohort":"older","month_first":false,"returning":"d1","week_first":true})"},
      {"Monday, then Wednesday", noon_of(2026, 3, 11), "2026-03-09",
       R"({"cohort":"older","month_first":false,"returning":"d2_7","week_first":false})"},
      {"seven days", noon_of(2026, 3, 16), "2026-03-09",
       R"({"cohort":"older","month_first":false,"returning":"d2_7","week_first":true})"},
      {"eight days", noon_of(2026, 3, 17), "2026-03-09",
       R"({"cohort":"older","month_first":false,"returning":"d8_30","week_first":true})"},
      {"thirty days", noon_of(2026, 4, 8), "2026-03-09",
       R"({"cohort":"older","month_first":true,"returning":"d8_30","week_first":true})"},
      {"thirty-one days", noon_of(2026, 4, 9), "2026-03-09",
       R"({"cohort":"older","month_first":true,"returning":"d31_plus","week_first":true})"},
      {"31 January, then 1 February", noon_of(2026, 2, 1), "2026-01-31",
       R"({"cohort":"older","month_first":true,"returning":"d1","week_first":false})"},
      {"already counted today", noon_of(2026, 3, 9), "2026-03-09", std::nullopt},
      {"a last day in the future", noon_of(2026, 3, 9), "2026-03-10", std::nullopt},
      {"a last day that does not read", noon_of(2026, 3, 9), "2026-02-30",
       R"({"cohort":"2026-03","month_first":true,"returning":"new","week_first":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock is set before start so the state opens on the case's day.
    now = c.today;
    StatisticsSettings settings = notice_seen();
    settings.last_active_day = c.last_active;
    auto state = start(settings);
    analytics_daily_bookkeeping(*state);
    analytics_daily_bookkeeping(*state);
    if (c.app_active) {
      EXPECT_EQ(recorded(*state), std::vector<std::string>{"app_active " + *c.app_active});
      // A counted day is written back as today's day text.
      EXPECT_EQ(on_disk().last_active_day, day_text(day_of_time(c.today)));
    } else {
      EXPECT_TRUE(recorded(*state).empty());
      // With nothing counted, the stored last day, even one in the future, is left exactly as it
      // was.
      EXPECT_EQ(on_disk().last_active_day, c.last_active);
    }
  }
}

// A first-use month 12 months old still places the user in the "older" cohort and is kept; at 13
// months both it and the first-use day are removed.
TEST_F(Bookkeeping, TheFirstUseMonthGivesTheCohortForAYearThenGoes) {
  StatisticsSettings settings = notice_seen();
  // A last day different from today, so the daily pass counts the day and touches the first-use
  // fields.
  settings.last_active_day = "2026-03-01";
  settings.first_use_month = "2025-03";
  settings.analytics_first_use_day = "2025-03-04";
  auto state = start(settings);
  analytics_daily_bookkeeping(*state);
  EXPECT_EQ(on_disk().first_use_month, "2025-03");
  // Only the first recorded entry, the app_active of this pass, is searched.
  EXPECT_NE(recorded(*state)[0].find(R"("cohort":"older")"), std::string::npos);

  // The same settings with the month one month older; start rewrites settings.json before the
  // second state opens.
  settings.first_use_month = "2025-02";
  state = start(settings);
  analytics_daily_bookkeeping(*state);
  EXPECT_EQ(on_disk().first_use_month, std::nullopt);
  EXPECT_EQ(on_disk().analytics_first_use_day, std::nullopt);
}

// Whole months from the month text to the month of `day`, negative for later months: "2026-05"
// seen in March 2026 gives -2, and the out-of-range "2026-13" is still read as month 13, giving 3
// - 13 = -10.
TEST_F(Bookkeeping, MonthsSinceAMonthText) {
  const std::int64_t day = *days_from_civil(2026, 3, 9);
  EXPECT_EQ(months_since_month("2026-03", day), 0);
  EXPECT_EQ(months_since_month("2025-03", day), 12);
  EXPECT_EQ(months_since_month("2026-05", day), -2);
  // Signs before the numbers are accepted: this reads as January 2026, two months before March.
  EXPECT_EQ(months_since_month("+2026-+1", day), 2);
  EXPECT_EQ(months_since_month("2026-13", day), -10);
  // Refused: a year alone, a trailing day, a month that is no number, a missing year, the empty
  // text and a year too large to hold.
  for (const char* text : {"2026", "2026-03-01", "2026-x", "-03", "", "99999999999999999999-01"}) {
    EXPECT_EQ(months_since_month(text, day), std::nullopt) << text;
  }
}

// With the notice unseen, the start pass records and saves nothing; marking the notice seen then
// counts the day at once as a new user.
TEST_F(Bookkeeping, ANewUserIsCountedOnlyOnceTheNoticeIsSeen) {
  auto state = start(StatisticsSettings{});
  analytics_app_start(*state, false);
  EXPECT_TRUE(recorded(*state).empty());
  EXPECT_EQ(on_disk().last_active_day, std::nullopt);

  // An empty result means success; the unreadable-file test below gets a value back instead.
  EXPECT_EQ(analytics_notice_seen(*state), std::nullopt);
  EXPECT_EQ(recorded(*state),
            (std::vector<std::string>{
                R"(app_active {"cohort":"2026-03","month_first":true,"returning":"new","week_first":true})"}));
  const StatisticsSettings saved = on_disk();
  EXPECT_TRUE(saved.stats_notice_seen);
  // The first-use month, first-use day and current version are saved together with the notice
  // flag.
  EXPECT_EQ(saved.first_use_month, "2026-03");
  EXPECT_EQ(saved.analytics_first_use_day, "2026-03-09");
  EXPECT_EQ(saved.analytics_last_version, "1.2.0");
}

// After the start pass and one activity, app_updated follows the launch entry only for a real
// older version; an existing folder without a noted version counts as an update from 1.0.0, a
// fresh install or a text that does not read as a version reports nothing.
TEST_F(Bookkeeping, AnUpdateIsReportedOnceWithTheVersionItCameFrom) {
  struct Case {
    const char* name;
    std::optional<std::string> last_version;
    bool existing;
    std::optional<std::string> reported;
  };
  const std::vector<Case> cases = {
      {"an install from before versions were noted", std::nullopt, true, "1.0.0"},
      {"a noted older version", "1.1.3", false, "1.1.3"},
      {"the same version", "1.2.0", true, std::nullopt},
      {"a fresh install", std::nullopt, false, std::nullopt},
      {"a noted text that is no version", "1.2.beta", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatisticsSettings settings = notice_seen();
    settings.analytics_last_version = c.last_version;
    // Today is already counted, so no app_active entry mixes into the expected lines.
    settings.last_active_day = "2026-03-09";
    auto state = start(settings, c.existing);
    analytics_app_start(*state, c.existing);
    analytics_note_activity(*state);
    std::vector<std::string> expected = {R"(app_opened {"trigger":"launch"})"};
    if (c.reported) expected.push_back(R"(app_updated {"from_version":")" + *c.reported + R"("})");
    EXPECT_EQ(recorded(*state), expected);
    // Whatever the case, the running version is saved and no pending updated-from value is left on
    // disk.
    EXPECT_EQ(on_disk().analytics_last_version, "1.2.0");
    EXPECT_EQ(on_disk().analytics_updated_from, std::nullopt);
  }
}

// One second before the return interval after the launch, activity records nothing; at exactly the
// interval it records a foreground opening, so the bound is inclusive.
TEST_F(Bookkeeping, AFocusCountsAsComingBackHalfAnHourAfterTheLastOpening) {
  StatisticsSettings settings = notice_seen();
  settings.last_active_day = "2026-03-09";
  auto state = start(settings);
  analytics_app_start(*state, false);
  const std::int64_t opened = now;
  now = opened + kReturnAfterSeconds - 1;
  analytics_note_activity(*state);
  EXPECT_EQ(recorded(*state), std::vector<std::string>{R"(app_opened {"trigger":"launch"})"});
  now = opened + kReturnAfterSeconds;
  analytics_note_activity(*state);
  EXPECT_EQ(recorded(*state),
            (std::vector<std::string>{R"(app_opened {"trigger":"launch"})", R"(app_opened {"trigger":"foreground"})"}));
}

// The state snapshot step, with the facts the test hands it.
class Snapshot : public Bookkeeping {
 protected:
  // Granted usage plus a window context; the context's locale, language, view, sort and inspector
  // flag appear as props of the snapshot.
  std::shared_ptr<AnalyticsState> granted_with_context(const StatisticsSettings& settings = granted()) {
    auto state = start(settings);
    set_window_context(*state, Context{"de", Language::De, ViewMode::List, SortOrder::Name, true});
    return state;
  }
  std::size_t snapshots(AnalyticsState& state) {
    std::size_t count = 0;
    // Adds 1 for each line of the snapshot event, since the bool converts to 0 or 1.
    for (const std::string& line : recorded(state)) count += line.starts_with("state_snapshot ");
    return count;
  }
  void step(AnalyticsState& state) {
    // The facts callback returns the fixture's current `facts`, so a test changes what the next
    // step sees by editing them; an empty value stands for a library not yet scanned.
    state_snapshot_step(state, now, [this]() -> std::optional<SnapshotFacts> { return facts; });
  }
  // 50 captures and 12 projects both fall in the "1-50" bucket seen in the first snapshot.
  std::optional<SnapshotFacts> facts = SnapshotFacts{.captures = 50, .projects = 12};
};

// A snapshot is taken on the first step; on the same day none follows even with changed buckets;
// on a later day only changed buckets give one; after seven days without one, the same buckets
// give one again.
TEST_F(Snapshot, IsRecordedWhenNewChangedOrAWeekOldAndNeverTwiceADay) {
  auto state = granted_with_context();
  step(*state);
  ASSERT_EQ(snapshots(*state), 1u);
  EXPECT_EQ(
      recorded(*state).back(),
      R"(state_snapshot {"appearance":"dark","captures":"1-50","collections":"0","inspector":true,)"
      R"("language":"de","projects":"1-50","rules":"0","screenshots_source":false,"sort":"name","view_mode":"list"})");
  // The queue is copied under the lock so snapshot_day can be checked after release.
  const Queue saved = [&] {
    std::lock_guard lock(state->mutex);
    return state->queue;
  }();
  EXPECT_EQ(saved.snapshot_day, day_of_time(now));

  // 51 moves captures out of the "1-50" bucket, yet the same day forbids a second snapshot.
  facts->captures = 51;  // a changed picture, but the same day
  step(*state);
  now += kDay;
  facts->captures = 50;
  // 13 projects stays in "1-50", so nothing changed and no snapshot follows.
  facts->projects = 13;  // the same buckets on a later day
  step(*state);
  EXPECT_EQ(snapshots(*state), 1u);
  facts->projects = 51;
  step(*state);
  EXPECT_EQ(snapshots(*state), 2u);
  // Six days after the second snapshot is still within the week, so unchanged buckets give none.
  now += 6 * kDay;
  step(*state);
  EXPECT_EQ(snapshots(*state), 2u);
  now += kDay;
  step(*state);
  EXPECT_EQ(snapshots(*state), 3u);
}

// Declined usage, a missing install id and a non-current consent version each leave both the queue
// and snapshot_day untouched; a missing context or missing facts also give no snapshot.
TEST_F(Snapshot, NeedsGrantedUsageTheContextAndAScannedLibrary) {
  StatisticsSettings declined = granted();
  declined.usage_consent = UsageConsent::Declined;
  StatisticsSettings without_id = granted();
  without_id.analytics_install_id.reset();
  for (const StatisticsSettings& settings : {declined, without_id, granted(2)}) {
    auto state = granted_with_context(settings);
    step(*state);
    std::lock_guard lock(state->mutex);
    EXPECT_TRUE(state->queue.entries.empty());
    EXPECT_EQ(state->queue.snapshot_day, std::nullopt);
  }
  auto no_context = start(granted());
  step(*no_context);
  EXPECT_EQ(snapshots(*no_context), 0u);
  auto not_scanned = granted_with_context();
  facts.reset();
  step(*not_scanned);
  EXPECT_EQ(snapshots(*not_scanned), 0u);
}

// The consent states a row starts from.
enum class From { Fresh, GrantedV1, Declined, GrantedWithoutId, AggregateOff, GrantedV2 };

// AggregateOff is declined usage under version 1 with aggregate statistics disallowed;
// GrantedWithoutId is a version-1 grant whose id was removed.
StatisticsSettings settings_of(From from) {
  StatisticsSettings settings;
  switch (from) {
    case From::Fresh:
      break;
    case From::GrantedV1:
      settings = granted(1);
      break;
    case From::Declined:
      settings = notice_seen();
      settings.usage_consent = UsageConsent::Declined;
      settings.usage_consent_version = 1;
      break;
    case From::GrantedWithoutId:
      settings = granted(1);
      settings.analytics_install_id.reset();
      break;
    case From::AggregateOff:
      settings = notice_seen();
      settings.aggregate_allowed = false;
      settings.usage_consent = UsageConsent::Declined;
      settings.usage_consent_version = 1;
      break;
    case From::GrantedV2:
      settings = granted(2);
      break;
  }
  return settings;
}

// The install id on disk after the change: the start state's own, a fresh one, or none.
enum class Id { Same, New, None };

struct ConsentRow {
  From from;
  // Passed to set_analytics_prefs; an empty value leaves that choice as it was.
  std::optional<bool> aggregate;
  std::optional<bool> usage;
  // The expected summary texts are "unset", "granted" and "declined".
  const char* summary;  // "usage" of analytics_prefs_get afterwards
  bool aggregate_on;
  Id id;
  bool old_id_forgotten;
  bool usage_entry_kept;
  bool aggregate_entry_kept;
};

// A named empty value so the table rows read evenly.
const std::optional<bool> kNull = std::nullopt;

class Consent : public Bookkeeping, public ::testing::WithParamInterface<ConsentRow> {};

// One aggregate-tier and one usage-tier entry are queued first, then a single prefs change must
// agree across its return value, the saved settings, the in-memory settings, the surviving entries
// and the saved queue.
TEST_P(Consent, ChangesSettingsQueueAndSummaryTogether) {
  const ConsentRow& row = GetParam();
  now = noon_of(2026, 3, 9);
  auto state = start(settings_of(row.from));
  {
    std::lock_guard lock(state->mutex);
    // Entry fields in order: envelope of tier, version, os and locale; day; name; props; count 1.
    state->queue.entries.push_back(
        {{Tier::Aggregate, "1.2.0", "linux", "en"}, "2026-03-09", "app_opened", Json::object(), 1});
    state->queue.entries.push_back(
        {{Tier::Usage, "1.2.0", "linux", "en"}, "2026-03-09", "project_created", Json::object(), 1});
  }
  const auto outcome = set_analytics_prefs(*state, row.aggregate, row.usage);
  ASSERT_TRUE(std::holds_alternative<AnalyticsPrefs>(outcome));
  const AnalyticsPrefs prefs = std::get<AnalyticsPrefs>(outcome);
  // The returned prefs must equal a fresh read, so the command leaves nothing unapplied.
  EXPECT_EQ(prefs, current_analytics_prefs(*state));
  EXPECT_EQ(prefs.usage, std::string_view(row.summary));
  EXPECT_EQ(prefs.aggregate, row.aggregate_on);

  const StatisticsSettings saved = on_disk();
  const auto& id = saved.analytics_install_id;
  switch (row.id) {
    case Id::Same:
      EXPECT_EQ(id, settings_of(row.from).analytics_install_id);
      break;
    case Id::New:
      ASSERT_TRUE(id);
      EXPECT_NE(*id, kOldId);
      // A new id comes with consent version 1, today's decision date and the notice marked seen.
      EXPECT_EQ(saved.usage_consent_version, 1u);
      EXPECT_EQ(saved.usage_decided_at, "2026-03-09");
      EXPECT_TRUE(saved.stats_notice_seen);
      break;
    case Id::None:
      EXPECT_EQ(id, std::nullopt);
      break;
  }
  EXPECT_EQ(saved.analytics_forget_pending,
            row.old_id_forgotten ? std::vector<std::string>{kOldId} : std::vector<std::string>{});
  {
    std::lock_guard lock(state->mutex);
    EXPECT_EQ(state->settings, saved);
  }
  const auto lines = recorded(*state);
  const auto holds = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_EQ(holds("project_created {}"), row.usage_entry_kept);
  EXPECT_EQ(holds("app_opened {}"), row.aggregate_entry_kept);
  // analytics_enabled is recorded exactly when a new id is issued.
  EXPECT_EQ(holds("analytics_enabled {}"), row.id == Id::New);
  // The queue file holds as many entries as memory, so the change also saved the queue.
  EXPECT_EQ(load_analytics_queue(root / "analytics-queue.json").entries.size(), lines.size());
}

// Builds names such as GrantedV1_AggregateNull_UsageFalse; kFrom is indexed by the From value, so
// its order must follow the enum.
std::string consent_row_name(const ::testing::TestParamInfo<ConsentRow>& info) {
  static const char* const kFrom[] = {"Fresh",        "GrantedV1", "Declined", "GrantedWithoutId",
                                      "AggregateOff", "GrantedV2"};
  const auto choice = [](std::optional<bool> value) { return value ? (*value ? "True" : "False") : "Null"; };
  return std::string(kFrom[static_cast<int>(info.param.from)]) + "_Aggregate" + choice(info.param.aggregate) +
         "_Usage" + choice(info.param.usage);
}

// Aggregate off (from on) declines whatever usage says and drops both tiers; usage false declines and
// forgets the id; usage true grants from every state but granted under consent version 1 while aggregate
// statistics are on, with a new id, forgetting the old one and dropping what the usage tier held.
INSTANTIATE_TEST_SUITE_P(
    Table, Consent,
    ::testing::Values(
        ConsentRow{From::Fresh, kNull, kNull, "unset", true, Id::None, false, true, true},
        ConsentRow{From::Fresh, kNull, true, "granted", true, Id::New, false, false, true},
        ConsentRow{From::Fresh, kNull, false, "declined", true, Id::None, false, true, true},
        ConsentRow{From::Fresh, true, kNull, "unset", true, Id::None, false, true, true},
        ConsentRow{From::Fresh, true, true, "granted", true, Id::New, false, false, true},
        ConsentRow{From::Fresh, true, false, "declined", true, Id::None, false, true, true},
        ConsentRow{From::Fresh, false, kNull, "declined", false, Id::None, false, false, false},
        ConsentRow{From::Fresh, false, true, "declined", false, Id::None, false, false, false},
        ConsentRow{From::Fresh, false, false, "declined", false, Id::None, false, false, false},

        ConsentRow{From::GrantedV1, kNull, kNull, "granted", true, Id::Same, false, true, true},
        ConsentRow{From::GrantedV1, kNull, true, "granted", true, Id::Same, false, true, true},
        ConsentRow{From::GrantedV1, kNull, false, "declined", true, Id::None, true, false, true},
        ConsentRow{From::GrantedV1, true, kNull, "granted", true, Id::Same, false, true, true},
        ConsentRow{From::GrantedV1, true, true, "granted", true, Id::Same, false, true, true},
        ConsentRow{From::GrantedV1, true, false, "declined", true, Id::None, true, false, true},
        ConsentRow{From::GrantedV1, false, kNull, "declined", false, Id::None, true, false, false},
        ConsentRow{From::GrantedV1, false, true, "declined", false, Id::None, true, false, false},
        ConsentRow{From::GrantedV1, false, false, "declined", false, Id::None, true, false, false},

        ConsentRow{From::Declined, kNull, kNull, "declined", true, Id::None, false, true, true},
        ConsentRow{From::Declined, kNull, true, "granted", true, Id::New, false, false, true},
        ConsentRow{From::Declined, kNull, false, "declined", true, Id::None, false, true, true},
        ConsentRow{From::Declined, true, kNull, "declined", true, Id::None, false, true, true},
        ConsentRow{From::Declined, true, true, "granted", true, Id::New, false, false, true},
        ConsentRow{From::Declined, true, false, "declined", true, Id::None, false, true, true},
        ConsentRow{From::Declined, false, kNull, "declined", false, Id::None, false, false, false},
        ConsentRow{From::Declined, false, true, "declined", false, Id::None, false, false, false},
        ConsentRow{From::Declined, false, false, "declined", false, Id::None, false, false, false},

        ConsentRow{From::GrantedWithoutId, kNull, kNull, "declined", true, Id::None, false, true, true},
        ConsentRow{From::GrantedWithoutId, kNull, true, "granted", true, Id::New, false, false, true},
        ConsentRow{From::GrantedWithoutId, kNull, false, "declined", true, Id::None, false, true, true},
        ConsentRow{From::GrantedWithoutId, true, kNull, "declined", true, Id::None, false, true, true},
        ConsentRow{From::GrantedWithoutId, true, true, "granted", true, Id::New, false, false, true},
        ConsentRow{From::GrantedWithoutId, true, false, "declined", true, Id::None, false, true, true},
        ConsentRow{From::GrantedWithoutId, false, kNull, "declined", false, Id::None, false, false, false},
        ConsentRow{From::GrantedWithoutId, false, true, "declined", false, Id::None, false, false, false},
        ConsentRow{From::GrantedWithoutId, false, false, "declined", false, Id::None, false, false, false},

        ConsentRow{From::AggregateOff, kNull, kNull, "declined", false, Id::None, false, true, true},
        ConsentRow{From::AggregateOff, kNull, true, "declined", false, Id::None, false, true, true},
        ConsentRow{From::AggregateOff, kNull, false, "declined", false, Id::None, false, true, true},
        ConsentRow{From::AggregateOff, true, kNull, "declined", true, Id::None, false, true, true},
        ConsentRow{From::AggregateOff, true, true, "granted", true, Id::New, false, false, true},
        ConsentRow{From::AggregateOff, true, false, "declined", true, Id::None, false, true, true},
        ConsentRow{From::AggregateOff, false, kNull, "declined", false, Id::None, false, true, true},
        ConsentRow{From::AggregateOff, false, true, "declined", false, Id::None, false, true, true},
        ConsentRow{From::AggregateOff, false, false, "declined", false, Id::None, false, true, true},

        ConsentRow{From::GrantedV2, kNull, kNull, "unset", true, Id::Same, false, true, true},
        ConsentRow{From::GrantedV2, kNull, true, "granted", true, Id::New, true, false, true},
        ConsentRow{From::GrantedV2, kNull, false, "declined", true, Id::None, true, false, true},
        ConsentRow{From::GrantedV2, true, kNull, "unset", true, Id::Same, false, true, true},
        ConsentRow{From::GrantedV2, true, true, "granted", true, Id::New, true, false, true},
        ConsentRow{From::GrantedV2, true, false, "declined", true, Id::None, true, false, true},
        ConsentRow{From::GrantedV2, false, kNull, "declined", false, Id::None, true, false, false},
        ConsentRow{From::GrantedV2, false, true, "declined", false, Id::None, true, false, false},
        ConsentRow{From::GrantedV2, false, false, "declined", false, Id::None, true, false, false}),
    consent_row_name);

// A folder in place of settings.json makes the write fail; the command returns an error text and
// the in-memory consent stays granted.
TEST_F(Bookkeeping, AnUnreadableSettingsFileChangesNothing) {
  auto state = start(granted());
  fs::remove(path());
  fs::create_directories(path());  // a folder where the file should be cannot be read
  const auto outcome = set_analytics_prefs(*state, kNull, false);
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_EQ(current_analytics_prefs(*state).usage, "granted");
  // A value here is the error that marking the notice seen returns when the file cannot be read.
  EXPECT_TRUE(analytics_notice_seen(*state).has_value());
}

// With a service address that is not https, the prefs come back unavailable and no settings file
// is created, even though the notice command reports success.
TEST_F(Bookkeeping, WithoutAnHttpsServiceTheCommandsTouchNoFile) {
  auto state = open_analytics_state({.app_version = "1.2.0",
                                     .os = "linux",
                                     .service_address = "http://stats.example",
                                     .settings_path = path(),
                                     .queue_path = root / "analytics-queue.json",
                                     .settings = StatisticsSettings{}});
  const auto outcome = set_analytics_prefs(*state, true, true);
  EXPECT_EQ(std::get<AnalyticsPrefs>(outcome), (AnalyticsPrefs{.available = false, .aggregate = true}));
  EXPECT_EQ(analytics_notice_seen(*state), std::nullopt);
  EXPECT_FALSE(fs::exists(path()));
}

// Saving the appearance reads and writes settings.json too; it must never write back an install id that a
// decline running at the same time has just taken away.
TEST_F(Bookkeeping, SavingTheAppearanceNeverBringsADeclinedIdBack) {
  auto state = start(granted());
  std::atomic<bool> done{false};
  std::thread appearance([&] {
    // Empty hooks, so each call only reads and writes settings.json.
    for (int i = 0; !done; ++i) set_appearance(SettingsCommandHooks{}, i % 2 ? Appearance::Light : Appearance::Dark);
  });
  std::vector<std::string> ids = {kOldId};
  for (int round = 0; round < 20; ++round) {
    ASSERT_TRUE(std::holds_alternative<AnalyticsPrefs>(set_analytics_prefs(*state, kNull, false)));
    ASSERT_TRUE(std::holds_alternative<AnalyticsPrefs>(set_analytics_prefs(*state, kNull, true)));
    // Read after the grant, so each new id is collected once.
    ids.push_back(*on_disk().analytics_install_id);
  }
  ASSERT_TRUE(std::holds_alternative<AnalyticsPrefs>(set_analytics_prefs(*state, kNull, false)));
  // The thread is stopped and joined before the final read, so no appearance write lands after it.
  done = true;
  appearance.join();
  const StatisticsSettings saved = on_disk();
  EXPECT_EQ(saved.analytics_install_id, std::nullopt);
  EXPECT_EQ(saved.analytics_forget_pending, ids);
}

// Only exact supported locale texts map to a code, with case kept: "zh-cn", "es-ES", "deu" and the
// empty text all fall back to "en"; the code goes into the queue, into later entries' envelopes,
// and marks the queue dirty.
TEST_F(Bookkeeping, TheContextSetsTheLocaleOfLaterEvents) {
  struct Case {
    const char* locale;
    const char* code;
  };
  for (const Case& c : std::vector<Case>{{"zh-CN", "zh"},
                                         {"pt-BR", "pt_br"},
                                         {"es", "es"},
                                         {"zh-cn", "en"},
                                         {"es-ES", "en"},
                                         {"deu", "en"},
                                         {"", "en"}}) {
    SCOPED_TRACE(c.locale);
    auto state = start(notice_seen());
    set_window_context(*state, Context{c.locale, Language::System, ViewMode::Grid, SortOrder::Newest, false});
    // One recorded event gives an entry whose envelope locale can be checked.
    analytics_record_event(*state, AppOpened{OpenTrigger::Launch}, 1);
    std::lock_guard lock(state->mutex);
    EXPECT_EQ(state->queue.locale, c.code);
    EXPECT_EQ(state->queue.entries[0].envelope.locale, c.code);
    EXPECT_TRUE(state->queue_dirty);
  }
}

// read_context takes only the page's exact field names and variant texts, with a boolean
// inspector; any other shape fails and puts a message into `error`.
TEST(ContextReading, RefusesWhatThePageNeverSends) {
  struct Case {
    const char* json;
    const char* error;  // none: it reads
  };
  const std::vector<Case> cases = {
      {R"({"locale":"de","language":"de","viewMode":"large_grid","sort":"last_viewed","inspector":true})", nullptr},
      {R"({"locale":"de","language":"zh-CN","viewMode":"grid","sort":"name","inspector":true})",
       "unknown variant `zh-CN`, expected one of `system`, `en`, `es`, `zh`, `ko`, `ja`, `de`, `fr`, `pt_br`, `it`"},
      {R"({"locale":"de","language":"de","viewMode":"largeGrid","sort":"name","inspector":true})",
       "unknown variant `largeGrid`, expected one of `large_grid`, `grid`, `list`"},
      {R"({"locale":"de","language":"de","viewMode":"grid","sort":"name","inspector":null})",
       "invalid type: null, expected a boolean"},
      {R"({"locale":"de","language":"de","viewMode":"grid","sort":"name","inspector":"true"})",
       "invalid type: string \"true\", expected a boolean"},
      {R"({"locale":"de","language":"de","viewMode":"grid","sort":"name","inspector":true,"theme":"dark"})",
       "unknown field `theme`, expected one of `locale`, `language`, `viewMode`, `sort`, `inspector`"},
      {R"({"locale":"de","language":"de","viewMode":"grid"})", "missing field `sort`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    // The context is empty on failure, and `error` then holds the message compared below.
    const auto context = read_context(Json::parse(c.json), error);
    if (c.error) {
      EXPECT_FALSE(context);
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_TRUE(context);
    }
  }
}

}  // namespace
