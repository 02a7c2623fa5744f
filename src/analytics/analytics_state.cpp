/*
 * Builds the shared statistics state once at start and keeps two of its parts in step with files.
 * The settings copy is replaced by records loaded or saved elsewhere, and the event queue is
 * written back by save_analytics_queue. The queue file is read only when the state is opened.
 */
#include "analytics/analytics_state.h"

#include <variant>

#include "base/clock.h"
#include "stores/store_file.h"

namespace glimbra::analytics {

std::shared_ptr<AnalyticsState> open_analytics_state(AnalyticsSetup setup) {
  auto state = std::make_shared<AnalyticsState>();
  state->app_version = std::move(setup.app_version);
  state->os = std::move(setup.os);
  // An endpoint exists only for a non-empty service address, and the state is available only when
  // that endpoint is an https address.
  if (!setup.service_address.empty()) state->endpoint = setup.service_address + std::string(kStatisticsPath);
  state->available = state->endpoint && state->endpoint->starts_with("https://");
  state->settings_path = std::move(setup.settings_path);
  state->queue_path = std::move(setup.queue_path);
  state->clock = setup.clock ? std::move(setup.clock) : std::function<std::int64_t()>(unix_time_seconds);
  state->queue = load_analytics_queue(state->queue_path);
  // Without settings from start, settings_loaded stays false until the first
  // refresh_settings_copy.
  if (setup.settings) {
    state->settings = std::move(*setup.settings);
    state->settings_loaded = true;
  }
  return state;
}

Queue load_analytics_queue(const std::filesystem::path& path) {
  // Reading is capped at kMaxQueueFileBytes; any result other than the file's text, or text that
  // does not deserialize, gives the empty queue.
  const StoreRead read = read_store_file(path, kMaxQueueFileBytes, nullptr);
  const auto* text = std::get_if<std::string>(&read);
  if (!text) return {};
  return deserialize_queue(*text).value_or(Queue{});
}

void refresh_settings_copy(AnalyticsState& state, const StatisticsSettings& settings) {
  std::lock_guard lock(state.mutex);
  state.settings = settings;
  state.settings_loaded = true;
}

void save_analytics_queue(AnalyticsState& state) {
  // save_mutex is taken before the statistics lock and held across the write, so concurrent saves
  // cannot interleave snapshot and write.
  std::lock_guard order(state.save_mutex);
  QueueSnapshot snapshot;
  {
    std::lock_guard lock(state.mutex);
    if (!state.queue_dirty) return;
    snapshot = snapshot_queue(state.queue);
    // The mark is cleared when the snapshot is taken, so a change made while the file is being
    // written marks the queue again.
    state.queue_dirty = false;
  }
  if (write_store_atomically(state.queue_path, serialize_queue(snapshot))) {
    std::lock_guard lock(state.mutex);
    state.queue_dirty = true;
  }
}

}  // namespace glimbra::analytics
