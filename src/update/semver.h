// Semantic versions (2.0.0) and their order, used to decide whether a release is newer than the running program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimbra {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers after "-"
  std::vector<std::string> build;        // dot-separated identifiers after "+"
};

// Reads "MAJOR.MINOR.PATCH[-pre][+build]" strictly: no leading zeros, no empty identifiers, no "v" prefix.
std::optional<SemVer> parse_semver(std::string_view text);

// Precedence order; build metadata counts only as the last tiebreak. Negative, zero or positive.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace glimbra
