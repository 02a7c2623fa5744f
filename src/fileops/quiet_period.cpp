/*
 * Keeps the quiet period in force in one atomic; each ScopedQuietPeriod stores its period and
 * restores the earlier one when destroyed, so overlapping scopes must end in reverse order.
 */
#include "fileops/quiet_period.h"

#include <atomic>

namespace glimbra::fileops {

namespace {

std::atomic<std::chrono::milliseconds::rep> in_force{kQuietPeriod.count()};

}  // namespace

std::chrono::milliseconds quiet_period() { return std::chrono::milliseconds(in_force.load()); }

ScopedQuietPeriod::ScopedQuietPeriod(std::chrono::milliseconds period) : previous_(quiet_period()) {
  in_force.store(period.count());
}

ScopedQuietPeriod::~ScopedQuietPeriod() { in_force.store(previous_.count()); }

}  // namespace glimbra::fileops
