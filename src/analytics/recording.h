// Recording a statistics event: whether it may be kept and in which tier, and merging it into the queue.
#pragma once

#include <cstdint>
#include <optional>

#include "analytics/analytics_state.h"
#include "analytics/events.h"

namespace glimbra::analytics {

// What the choice of a tier looks at, read under the statistics lock.
struct TierQuestion {
  bool available = false;
  bool settings_loaded = false;
  const StatisticsSettings& settings;
  bool aggregate_eligible = true;  // false for analytics_enabled and state_snapshot: usage tier only
  bool aggregate_paused = false;
  bool usage_paused = false;
};

// The tier an event goes to, or none when it may not be kept: nothing without statistics, loaded settings
// and aggregate statistics allowed; with usage granted, a usage-only event goes to the usage tier unless it
// is paused, others need the notice seen and go to usage, or to aggregate while usage is paused; without
// usage granted, an aggregate-eligible event goes to aggregate once the notice was seen.
std::optional<Tier> choose_tier(const TierQuestion& question);

// Records `event` `count` times (held at 10,000; an app_active counts once a day). Never fails towards the
// caller: an event that may not or cannot be kept is dropped. Takes the statistics lock itself, so the caller
// must not hold it; after the user's first meaningful use it records that milestone.
void analytics_record_event(AnalyticsState& state, const Event& event, std::uint64_t count);

// Whether an aggregate-eligible event recorded now would be kept.
bool may_record(AnalyticsState& state);

}  // namespace glimbra::analytics
