// The state snapshot: how the program is set up, recorded for users who granted usage statistics at most once
// a day, and only when the picture changed or the last one is a week old.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "analytics/analytics_state.h"
#include "settings/settings.h"

namespace glimbra::analytics {

// What the running program tells of itself.
struct SnapshotFacts {
  std::uint64_t captures = 0;  // the Glimbra folder's plus the connected Screenshots folder's
  std::uint64_t projects = 0;
  std::uint64_t collections = 0;
  std::uint64_t rules = 0;
  Appearance appearance = Appearance::Dark;
  bool screenshots_source = false;
};

// The facts, or none when the settings cannot be read or the Glimbra folder has no finished scan yet.
using SnapshotGatherer = std::function<std::optional<SnapshotFacts>()>;

// Seven days after the last snapshot a new one is recorded even when nothing changed.
inline constexpr std::int64_t kSnapshotRepeatDays = 7;

// Runs on the sender's full tick at time `now`: while usage statistics are granted, not paused, and the page
// has reported its context, records state_snapshot when none was recorded, when the last is 7 or more days
// old, or on a later day when its text differs; the day and text are kept in the queue either way.
void state_snapshot_step(AnalyticsState& state, std::int64_t now, const SnapshotGatherer& gather);

}  // namespace glimbra::analytics
