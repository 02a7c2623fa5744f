// The statistics recorder that feature commands are handed: it reads the event they built and records it.
#pragma once

#include <memory>

#include "analytics/analytics_state.h"
#include "feature_events/feature_events.h"

namespace glimbra::analytics {

// Reads each event strictly, as the page's events are read, and records it in `state`. An event that does
// not read is dropped like any event that may not be kept; none when there is no statistics state.
StatisticsRecorder statistics_recorder(std::shared_ptr<AnalyticsState> state);

}  // namespace glimbra::analytics
