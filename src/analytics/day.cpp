/*
 * Converts between UTC day numbers, civil dates and their text forms using std::chrono's proleptic
 * Gregorian calendar. Conversions from a day number clamp to the covered years. parse_day accepts
 * a text only when its date survives the round trip back to the same date.
 */
#include "analytics/day.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace glimbra::analytics {

namespace {

namespace chrono = std::chrono;

constexpr std::int64_t kSecondsPerDay = 86400;

constexpr chrono::year_month_day date_of(std::int64_t year, unsigned month, unsigned day) {
  // The year fits int because callers keep it within kMinYear..kMaxYear.
  return {chrono::year{static_cast<int>(year)}, chrono::month{month}, chrono::day{day}};
}

constexpr std::int64_t day_number(const chrono::year_month_day& date) {
  return chrono::sys_days(date).time_since_epoch().count();
}

// Day numbers of the first and last covered days, used as the clamp in civil_from_days.
constexpr std::int64_t kFirstDay = day_number(date_of(kMinYear, 1, 1));
constexpr std::int64_t kLastDay = day_number(date_of(kMaxYear, 12, 31));

void append_padded(std::string& out, std::int64_t number, std::size_t width) {
  // The sign goes before the zero padding: -5 with width 4 gives "-0005", and 2024 stays "2024".
  if (number < 0) {
    out += '-';
    number = -number;
  }
  const std::string digits = std::to_string(number);
  if (digits.size() < width) out.append(width - digits.size(), '0');
  out += digits;
}

// ASCII digits after at most one "+", none beyond `max`.
template <class Number>
std::optional<Number> read_piece(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  Number value = 0;
  for (const char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<Number>(c - '0');
    // Checked before multiplying, so the value never passes the type's maximum: for uint32_t,
    // 4294967295 reads, but one more digit gives none.
    if (value > (std::numeric_limits<Number>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

// Times before 1970 are held at 0 so that the truncating division rounds down: 86399 is day 0 and
// 86400 is day 1.
std::int64_t day_of_time(std::int64_t unix_seconds) { return std::max<std::int64_t>(unix_seconds, 0) / kSecondsPerDay; }

std::optional<std::int64_t> days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // A day past the month's end is counted on from the month's first day by the chrono conversion.
  return day_number(date_of(year, month, day));
}

CivilDate civil_from_days(std::int64_t day_number) {
  // Clamping keeps the year within what chrono and the int cast can hold.
  const chrono::year_month_day date{chrono::sys_days{chrono::days{std::clamp(day_number, kFirstDay, kLastDay)}}};
  return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day())};
}

std::string day_text(std::int64_t day_number) {
  const CivilDate date = civil_from_days(day_number);
  std::string text = month_text(day_number);
  text += '-';
  append_padded(text, date.day, 2);
  return text;
}

std::string month_text(std::int64_t day_number) {
  const CivilDate date = civil_from_days(day_number);
  std::string text;
  append_padded(text, date.year, 4);
  text += '-';
  append_padded(text, date.month, 2);
  return text;
}

std::optional<std::int64_t> parse_day(std::string_view text) {
  const std::size_t first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = text.find('-', first + 1);
  // Exactly two dashes are required, so a negative year, which would add a third dash, never
  // parses.
  if (second == std::string_view::npos || text.find('-', second + 1) != std::string_view::npos) return std::nullopt;
  const auto year = read_piece<std::int64_t>(text.substr(0, first));
  const auto month = read_piece<std::uint32_t>(text.substr(first + 1, second - first - 1));
  const auto day = read_piece<std::uint32_t>(text.substr(second + 1));
  if (!year || !month || !day) return std::nullopt;
  const auto number = days_from_civil(*year, *month, *day);
  // The round trip rejects dates that roll over: "2024-02-30" maps to 1 March and gives none,
  // while "+2024-+02-+01" and "2024-002-01" read.
  if (!number || civil_from_days(*number) != CivilDate{*year, *month, *day}) return std::nullopt;
  return number;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Overflow can only happen toward b's sign, so b decides which end the sum is held at.
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace glimbra::analytics
