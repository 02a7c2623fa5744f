/*
 * Parses version strings strictly and ranks them by semantic-version precedence. Build metadata
 * after "+" is split off first, then the pre-release part after "-", and what remains must be
 * exactly three numbers. Comparison goes major, minor, patch, then pre-release, then build.
 */
#include "update/semver.h"

#include <algorithm>
#include <charconv>

namespace glimbra {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
  // "0" passes but "07" does not, and from_chars also refuses a value above the uint64 range, such
  // as twenty nines.
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> split(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t end = s.find(separator, start);
    // An empty text or adjacent separators yield empty parts, which parse_identifiers then
    // refuses; "1..2" gives three parts with an empty middle one.
    parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::optional<std::vector<std::string>> parse_identifiers(std::string_view s, bool numeric_without_leading_zero) {
  std::vector<std::string> out;
  for (std::string_view part : split(s, '.')) {
    if (!is_identifier(part)) return std::nullopt;
    // Leading zeros are refused only in numeric pre-release identifiers, so a build identifier
    // such as "001" is kept.
    if (numeric_without_leading_zero && is_digits(part) && part.size() > 1 && part[0] == '0') return std::nullopt;
    out.emplace_back(part);
  }
  return out;
}

// Numeric identifiers rank below alphanumeric ones; numbers compare by value (no leading zeros, so by length
// first), text by ASCII; a shorter list that is a prefix of the other ranks lower.
int compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    bool a_num = is_digits(a[i]);
    bool b_num = is_digits(b[i]);
    if (a_num != b_num) return a_num ? -1 : 1;
    // For "9" against "10", the lengths 1 and 2 decide -1 before the text compare could rank them
    // the other way.
    if (a_num && a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
    if (int c = a[i].compare(b[i]); c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

template <typename T>
int three_way(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

std::optional<SemVer> parse_semver(std::string_view text) {
  SemVer version;
  // Splitting on "+" before "-" lets build metadata hold hyphens: "1.0.0+b-5" has build "b-5" and
  // no pre-release.
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre = parse_identifiers(text.substr(dash + 1), true);
    if (!pre) return std::nullopt;
    version.pre_release = std::move(*pre);
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  auto major = parse_number(core[0]);
  auto minor = parse_number(core[1]);
  auto patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

int compare_semver(const SemVer& a, const SemVer& b) {
  if (int c = three_way(a.major, b.major)) return c;
  if (int c = three_way(a.minor, b.minor)) return c;
  if (int c = three_way(a.patch, b.patch)) return c;
  // A pre-release ranks below the release itself.
  if (a.pre_release.empty() != b.pre_release.empty()) return a.pre_release.empty() ? 1 : -1;
  // For 1.0.0-alpha.1 against 1.0.0-alpha.beta, alpha ties, then the numeric 1 ranks below beta,
  // giving -1.
  if (int c = compare_identifiers(a.pre_release, b.pre_release)) return c;
  // Build metadata decides only when everything else ties, so 1.0.0+a and 1.0.0+b are not equal
  // here.
  return compare_identifiers(a.build, b.build);
}

}  // namespace glimbra
