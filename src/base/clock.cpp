/*
 * Reads the system clock and turns its time since the epoch into whole milliseconds or seconds,
 * truncated and never negative.
 */
#include "base/clock.h"

#include <algorithm>
#include <chrono>

namespace glimbra {

namespace {

template <class Unit>
std::int64_t since_1970() {
  const auto elapsed = std::chrono::system_clock::now().time_since_epoch();
  // duration_cast drops the fraction, and std::max turns a clock set before 1970 into 0.
  return std::max<std::int64_t>(0, std::chrono::duration_cast<Unit>(elapsed).count());
}

}  // namespace

std::int64_t unix_time_millis() { return since_1970<std::chrono::milliseconds>(); }
std::int64_t unix_time_seconds() { return since_1970<std::chrono::seconds>(); }

}  // namespace glimbra
