/*
 * Keeps the usage bookkeeping of app_opened, app_active and app_updated, and stores what it needs
 * to remember in the statistics keys of settings.json. Each start first notes the version, then
 * records a launch open, then runs the daily pass. Each focus records a foreground open only when
 * at least kReturnAfterSeconds have passed since the last open. The daily pass, gated by
 * may_record, counts the day and then reports a pending update. Each step loads settings.json
 * under the process-wide settings lock, changes the statistics keys and saves, and records its
 * event only after that lock's scope ends.
 */
#include "analytics/activity.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "analytics/day.h"
#include "analytics/recording.h"
#include "settings/settings_file.h"

namespace glimbra::analytics {

namespace {

// The version an existing install ran as before versions were noted.
constexpr std::string_view kFirstVersion = "1.0.0";

// A clock reading before 1970 counts as 0, so the day numbers and the pause arithmetic below never
// see a negative time.
std::int64_t now_of(const AnalyticsState& state) { return std::max<std::int64_t>(state.clock(), 0); }

// Saves the record; the copy follows only what reached the file.
void save_and_refresh(AnalyticsState& state, const Settings& settings) {
  if (!save_settings(state.settings_path, settings)) refresh_settings_copy(state, settings.statistics);
}

// A decimal integer with an optional leading sign, within the signed 64-bit range.
std::optional<std::int64_t> read_integer(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // A lone sign or an empty text is no number.
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Digits are built toward the sign, subtracting for a minus, so "-9223372036854775808" reads
    // even though its magnitude is past the positive maximum; one more digit in either direction
    // gives none.
    if (__builtin_mul_overflow(value, 10, &value) ||
        (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value))) {
      return std::nullopt;
    }
  }
  return value;
}

// Weeks begin on Monday; day 0, 1970-01-01, was a Thursday.
std::int64_t iso_week_of(std::int64_t day_number) {
  const std::int64_t shifted = day_number + 3;
  // Floor division for negative days: day -4, a Sunday, gives shifted -1 and week (-7)/7 = -1,
  // while day -3, a Monday, shares week 0 with day 0; day 4, the next Monday, starts week 1.
  return shifted >= 0 ? shifted / 7 : (shifted - 6) / 7;
}

Returning returning_after(std::int64_t days) {
  // Called only with today after the last active day, so days is at least 1: 1 gives D1, 7 gives
  // D2To7, 8 gives D8To30, 31 gives D31Plus.
  if (days <= 1) return Returning::D1;
  if (days <= 7) return Returning::D2To7;
  if (days <= 30) return Returning::D8To30;
  return Returning::D31Plus;
}

// The day's part of the bookkeeping: app_active once per UTC day, with the first-use keys kept up to date.
void count_the_day(AnalyticsState& state) {
  const std::int64_t today = day_of_time(now_of(state));
  AppActive active;
  {
    const auto settings_lock = lock_settings_file();
    SettingsRead read = load_settings(state.settings_path);
    // An unreadable settings file ends the pass with no change and no event.
    if (!read.settings) return;
    StatisticsSettings& statistics = read.settings->statistics;
    const std::optional<std::int64_t> last =
        statistics.last_active_day ? parse_day(*statistics.last_active_day) : std::nullopt;
    // The day is already counted, or the clock went back: only the in-memory copy is brought in
    // line with the file.
    if (last && *last >= today) {
      refresh_settings_copy(state, statistics);
      return;
    }
    std::optional<std::string>& first_month = statistics.first_use_month;
    std::optional<std::string>& first_day = statistics.analytics_first_use_day;
    if (first_month) {
      const auto months = months_since_month(*first_month, today);
      // Thirteen or more months after the first-use month, both first-use keys are dropped;
      // because a last active day exists, they are not set again, so the cohort is "older" from
      // then on.
      if (months && *months >= 13) {
        first_month.reset();
        first_day.reset();
      }
    }
    // First-use keys are set only on an install's very first active day.
    if (!first_month && !last) {
      first_month = month_text(today);
      first_day = day_text(today);
    }
    active.returning = last ? returning_after(today - *last) : Returning::New;
    const auto cohort_months = first_month ? months_since_month(*first_month, today) : std::nullopt;
    // Months 0 to 11 give the first-use month as cohort: first use 2023-05 with today in 2024-04
    // gives 11; first use 2023-04 gives 12 and "older".
    active.cohort = cohort_months && *cohort_months >= 0 && *cohort_months <= 11 ? *first_month : "older";
    // A first active day counts as the first of its week and of its month.
    active.week_first = !last || iso_week_of(*last) < iso_week_of(today);
    active.month_first = !last || month_text(*last) != month_text(today);
    statistics.last_active_day = day_text(today);
    save_and_refresh(state, *read.settings);
  }
  // Recorded after the settings lock's scope has ended.
  analytics_record_event(state, active, 1);
}

// The update's part: app_updated once for the version noted at start.
void report_update(AnalyticsState& state) {
  std::string from_version;
  {
    const auto settings_lock = lock_settings_file();
    SettingsRead read = load_settings(state.settings_path);
    if (!read.settings) return;
    std::optional<std::string>& updated_from = read.settings->statistics.analytics_updated_from;
    // No update is pending, so nothing is recorded.
    if (!updated_from) {
      refresh_settings_copy(state, read.settings->statistics);
      return;
    }
    // The key is moved out and cleared in the saved record, so a noted update is reported once;
    // the event is recorded whatever the save's outcome.
    from_version = std::move(*updated_from);
    updated_from.reset();
    save_and_refresh(state, *read.settings);
  }
  analytics_record_event(state, AppUpdated{std::move(from_version)}, 1);
}

void note_version(AnalyticsState& state, bool existing_install) {
  const auto settings_lock = lock_settings_file();
  SettingsRead read = load_settings(state.settings_path);
  if (!read.settings) return;
  StatisticsSettings& statistics = read.settings->statistics;
  // The running version is already noted; any pending update is left as it is.
  if (statistics.analytics_last_version == state.app_version) {
    refresh_settings_copy(state, statistics);
    return;
  }
  std::optional<std::string> previous = statistics.analytics_last_version;
  // An install that ran before versions were noted, and so has no noted version, counts as coming
  // from kFirstVersion.
  if (!previous && existing_install) previous = std::string(kFirstVersion);
  // Only a well-formed earlier version that differs is kept for reporting. A new install, or a
  // noted version failing check_version_text, clears any pending update. A second change before
  // the report replaces the from-version.
  if (previous && check_version_text(*previous) && *previous != state.app_version) {
    statistics.analytics_updated_from = std::move(previous);
  } else {
    statistics.analytics_updated_from.reset();
  }
  statistics.analytics_last_version = state.app_version;
  save_and_refresh(state, *read.settings);
}

}  // namespace

std::optional<std::int64_t> months_since_month(std::string_view month, std::int64_t day_number) {
  // The first dash splits year from month, so a text with a negative year, starting with "-",
  // leaves an empty year and gives none.
  const std::size_t dash = month.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view month_part = month.substr(dash + 1);
  if (month_part.find('-') != std::string_view::npos) return std::nullopt;
  const auto year = read_integer(month.substr(0, dash));
  const auto number = read_integer(month_part);
  if (!year || !number) return std::nullopt;
  const CivilDate date = civil_from_days(day_number);
  // Computed in 128 bits and then clamped, since the year text may hold any 64-bit value:
  // "2023-05" against a day in 2024-04 gives 1 * 12 + (4 - 5) = 11.
  const __int128 months =
      (static_cast<__int128>(date.year) - *year) * 12 + (static_cast<__int128>(date.month) - *number);
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::clamp<__int128>(months, kMin, kMax));
}

void analytics_app_start(AnalyticsState& state, bool existing_install) {
  {
    const std::int64_t now = now_of(state);
    // Set at launch so that a focus within kReturnAfterSeconds of the start records no second
    // open.
    std::lock_guard lock(state.mutex);
    state.last_opened_at = now;
  }
  // The version is noted before the daily pass so that report_update in that pass sees an update
  // noted in this same start.
  note_version(state, existing_install);
  analytics_record_event(state, AppOpened{OpenTrigger::Launch}, 1);
  analytics_daily_bookkeeping(state);
}

void analytics_note_activity(AnalyticsState& state) {
  bool came_back = false;
  {
    const std::int64_t now = now_of(state);
    std::lock_guard lock(state.mutex);
    // Opened at 1000 and focused at 2800 gives a pause of 1800, which is enough to count as coming
    // back; a clock that went back gives a negative pause and no event.
    if (!state.last_opened_at || saturating_add(now, -*state.last_opened_at) >= kReturnAfterSeconds) {
      state.last_opened_at = now;
      came_back = true;
    }
  }
  // The event is recorded after the statistics lock is released.
  if (came_back) analytics_record_event(state, AppOpened{OpenTrigger::Foreground}, 1);
  analytics_daily_bookkeeping(state);
}

void analytics_daily_bookkeeping(AnalyticsState& state) {
  if (!may_record(state)) return;
  // The day is counted before the update report, so app_active is recorded ahead of app_updated.
  count_the_day(state);
  report_update(state);
}

}  // namespace glimbra::analytics
