// How often and how regularly the program is used: app_opened at start and on coming back after a pause,
// app_active once per UTC day, app_updated once after the version changed; their memory is kept in
// settings.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "analytics/analytics_state.h"

namespace glimbra::analytics {

// A focus this long after the last app_opened counts as coming back.
inline constexpr std::int64_t kReturnAfterSeconds = 1800;

// The start-up pass: notes the version the program runs as (an earlier one is kept to be reported; an
// existing install without a noted version counts as coming from 1.0.0), records app_opened "launch", then
// runs the daily bookkeeping.
void analytics_app_start(AnalyticsState& state, bool existing_install);

// The pass on each focus of the window: app_opened "foreground" unless one was recorded less than 1800 s
// ago, then the daily bookkeeping.
void analytics_note_activity(AnalyticsState& state);

// Once a UTC day while statistics may be recorded: app_active with the days since the last active day, the
// week's and month's first and the cohort of the first-use month; and app_updated once after an update.
void analytics_daily_bookkeeping(AnalyticsState& state);

// Months from the month text "year-month" to the month of `day_number` (negative for a later month); none
// when the text does not read.
std::optional<std::int64_t> months_since_month(std::string_view month, std::int64_t day_number);

}  // namespace glimbra::analytics
