/*
 * Parses an RFC 3339 timestamp into milliseconds since 1970 UTC. Fixed positions are checked
 * first, then the optional fraction, then the required zone. The date is converted by std::chrono,
 * and the zone offset is subtracted.
 */
#include "embedded/embedded_capture.h"

#include <chrono>

namespace glimbra::embedded {

namespace {

// Fails as soon as a position runs past the text or holds a non-digit.
bool digits(std::string_view t, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    value = value * 10 + (t[i] - '0');
  }
  return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar; a day past the month's end runs on into
// the next month, as 31 April is 1 May.
int64_t days_from_civil(int year, unsigned month, unsigned day) {
  const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{month}, std::chrono::day{day}};
  return std::chrono::sys_days(date).time_since_epoch().count();
}

}  // namespace

std::optional<int64_t> parse_timestamp_millis(std::string_view t) {
  // 20 characters is the shortest valid form, "YYYY-MM-DDTHH:MM:SSZ".
  if (t.size() < 20 || t[4] != '-' || t[7] != '-' || t[13] != ':' || t[16] != ':') return std::nullopt;
  if (t[10] != 'T' && t[10] != 't' && t[10] != ' ') return std::nullopt;
  int year, month, day, hour, minute, second;
  if (!digits(t, 0, 4, year) || !digits(t, 5, 2, month) || !digits(t, 8, 2, day) || !digits(t, 11, 2, hour) ||
      !digits(t, 14, 2, minute) || !digits(t, 17, 2, second)) {
    return std::nullopt;
  }
  // The day is only limited to 31, whatever the month, and a leap second of 60 rolls into the next
  // minute.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  size_t at = 19;
  int64_t millis = 0;
  if (t[at] == '.') {
    ++at;
    const size_t first = at;
    int scale = 100;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') {
      // Only the first three fraction digits count and the rest are skipped, so ".5" gives 500 and
      // ".12345" gives 123.
      if (at - first < 3) {
        millis += (t[at] - '0') * scale;
        scale /= 10;
      }
      ++at;
    }
    if (at == first) return std::nullopt;
  }
  if (at >= t.size()) return std::nullopt;
  int64_t offset_minutes = 0;
  if (t[at] == 'Z' || t[at] == 'z') {
    // Nothing may follow the zone designator.
    if (at + 1 != t.size()) return std::nullopt;
  } else if (t[at] == '+' || t[at] == '-') {
    int oh, om;
    if (at + 6 != t.size() || !digits(t, at + 1, 2, oh) || t[at + 3] != ':' || !digits(t, at + 4, 2, om)) {
      return std::nullopt;
    }
    // "-05:30" gives −330 minutes; subtracting it below adds 19,800,000 ms. For example,
    // "1970-01-01T02:00:00+02:00" comes out as 0.
    offset_minutes = (oh * 60 + om) * (t[at] == '+' ? 1 : -1);
  } else {
    return std::nullopt;
  }
  const int64_t days = days_from_civil(year, unsigned(month), unsigned(day));
  return days * 86'400'000 + (hour * 3600 + minute * 60 + second) * int64_t{1000} + millis - offset_minutes * 60'000;
}

}  // namespace glimbra::embedded
