// What the library sinks and commands ask of the parts of the program that act after a scan: the rules run
// and usage statistics. A hook left empty does nothing.
#pragma once

#include <functional>

#include "feature_events/feature_events.h"
#include "settings/settings.h"

namespace glimbra {

struct LibraryHooks {
  // Starts one rules run over both sources and returns at once.
  std::function<void()> start_rules_run;

  // Fixed at start; the sinks' statistics steps run only while it is true.
  bool statistics_available = false;
  StatisticsRecorder record_statistics;
  // Whether settings already hold the milestone; takes and releases the statistics lock itself.
  std::function<bool(Milestone)> milestone_recorded;
  // Records the milestone unless settings hold it; takes the statistics lock itself.
  std::function<void(Milestone)> record_milestone;
};

inline void run_hook(const std::function<void()>& hook) {
  if (hook) hook();
}

}  // namespace glimbra
