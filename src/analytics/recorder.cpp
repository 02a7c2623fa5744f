/*
 * Turns the statistics state into a recorder callback: a wire event that reads strictly is
 * recorded `count` times, and any other is dropped.
 */
#include "analytics/recorder.h"

#include <string>
#include <utility>

#include "analytics/event_reader.h"
#include "analytics/recording.h"

namespace glimbra::analytics {

StatisticsRecorder statistics_recorder(std::shared_ptr<AnalyticsState> state) {
  if (!state) return {};
  return [state = std::move(state)](const Json& wire, std::uint32_t count) {
    std::string error;
    if (auto event = read_event(wire, error)) analytics_record_event(*state, *event, count);
  };
}

}  // namespace glimbra::analytics
