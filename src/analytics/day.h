// Day arithmetic of the statistics: UTC day numbers (day 0 is 1970-01-01, proleptic Gregorian calendar),
// the day text YYYY-MM-DD and month text YYYY-MM, and time sums that saturate instead of overflowing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimbra::analytics {

// The years the calendar functions cover; beyond them a date has no day number here.
inline constexpr std::int64_t kMinYear = -32767;
inline constexpr std::int64_t kMaxYear = 32767;

struct CivilDate {
  std::int64_t year = 1970;
  unsigned month = 1;
  unsigned day = 1;
  bool operator==(const CivilDate&) const = default;
};

// The UTC day of a time in seconds since 1970 (rounded down); a time before 1970 counts as day 0.
std::int64_t day_of_time(std::int64_t unix_seconds);

// The day number of a date. Month 1 to 12 and day 1 to 31; a day past the month's end runs on into the
// next month, as 31 April is 1 May. None for a year outside kMinYear..kMaxYear or a month or day out of range.
std::optional<std::int64_t> days_from_civil(std::int64_t year, unsigned month, unsigned day);

// The date of a day number; numbers beyond the covered years are held at its first or last day.
CivilDate civil_from_days(std::int64_t day_number);

// YYYY-MM-DD: the year with at least four digits (a "-" before a year below 0), month and day with two.
std::string day_text(std::int64_t day_number);

// YYYY-MM of the day's month.
std::string month_text(std::int64_t day_number);

// The day number of a day text: three pieces split at "-", each ASCII digits after at most one "+" (leading
// zeros and any number of digits taken), a real date of the covered years. None for any other text.
std::optional<std::int64_t> parse_day(std::string_view text);

// a + b held within the signed 64-bit range.
std::int64_t saturating_add(std::int64_t a, std::int64_t b);

}  // namespace glimbra::analytics
