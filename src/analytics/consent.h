// What the user's statistics choices allow, asked the same way by every part of the statistics code.
#pragma once

#include <cstdint>

#include "settings/settings.h"

namespace glimbra::analytics {

// The consent text version that a usage grant must have been given under.
inline constexpr std::uint32_t kUsageConsentVersion = 1;

// Aggregate statistics are not switched off (an absent choice counts as allowed).
bool aggregate_allowed(const StatisticsSettings& settings);

// Usage statistics are granted: aggregate statistics allowed, usage consent "granted" under the current
// consent version, and an install id to send them under.
bool usage_granted(const StatisticsSettings& settings);

}  // namespace glimbra::analytics
