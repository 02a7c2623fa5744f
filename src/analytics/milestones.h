// Milestones: each recorded once per installation, remembered in settings.json.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analytics/analytics_state.h"
#include "analytics/events.h"

namespace glimbra::analytics {

// Stores the milestone in settings.json and records milestone_reached, once: only while statistics may be
// recorded, and first_index_completed only after folder_connected. Reads and writes the file under the
// process-wide settings lock, so no other writer's change is lost; refreshes the state's copy of the
// settings; records the event after releasing both locks (also when the write failed, which leaves the
// milestone to be reached again). Never fails towards the caller; the caller must not hold the statistics lock.
void record_milestone(AnalyticsState& state, Milestone milestone);

// The days from the first-use day to `today`: 0 or less, 1 to 6, 7 to 29, 30 or more (also when no
// first-use day is stored or it does not read).
SinceFirstUse since_first_use(const std::optional<std::string>& first_use_day, std::int64_t today);

}  // namespace glimbra::analytics
