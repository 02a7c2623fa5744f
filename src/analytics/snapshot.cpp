/*
 * Records the state_snapshot usage event at most once a day. The counts are gathered outside the
 * lock, and the snapshot text is compared with the last one recorded.
 */
#include "analytics/snapshot.h"

#include "analytics/consent.h"
#include "analytics/day.h"
#include "analytics/recording.h"

namespace glimbra::analytics {

void state_snapshot_step(AnalyticsState& state, std::int64_t now, const SnapshotGatherer& gather) {
  Context context;
  std::optional<std::int64_t> last_day;
  std::optional<std::string> last_text;
  {
    std::lock_guard lock(state.mutex);
    if (!state.available || !state.settings_loaded || !usage_granted(state.settings) ||
        now < state.queue.usage_paused_until || !state.context) {
      return;
    }
    context = *state.context;
    last_day = state.queue.snapshot_day;
    last_text = state.queue.snapshot;
  }
  // The gatherer runs without the statistics lock; a missing gatherer or missing facts skips the
  // step.
  const std::optional<SnapshotFacts> facts = gather ? gather() : std::nullopt;
  if (!facts) return;
  const StateSnapshot snapshot{.appearance = facts->appearance,
                               .language = context.language,
                               .view_mode = context.view_mode,
                               .sort = context.sort,
                               .inspector = context.inspector,
                               .screenshots_source = facts->screenshots_source,
                               .captures = count_bucket(facts->captures),
                               .projects = count_bucket(facts->projects),
                               .collections = count_bucket(facts->collections),
                               .rules = count_bucket(facts->rules)};
  std::string text = state_snapshot_text(snapshot);
  const std::int64_t today = day_of_time(now);
  // Within the repeat period the snapshot is skipped on the same day or when its text is
  // unchanged; after the period it is recorded even if unchanged.
  if (last_day && *last_day > today - kSnapshotRepeatDays &&
      (today <= *last_day || (last_text && *last_text == text))) {
    return;
  }
  // analytics_record_event takes the lock itself, so it runs before the lock below is taken.
  analytics_record_event(state, snapshot, 1);
  std::lock_guard lock(state.mutex);
  state.queue.snapshot_day = today;
  state.queue.snapshot = std::move(text);
  state.queue_dirty = true;
}

}  // namespace glimbra::analytics
