// Waiting in tests: on the awaited condition itself, never for a set time, with a deadline that only a fault reaches
// (the suites run with sanitizers on busy machines).
#pragma once

#include <chrono>
#include <functional>
#include <future>

namespace glimbra::testing {

// How long a test waits for something that takes milliseconds when all is well.
inline constexpr std::chrono::seconds kPatience{60};

// Checks `condition` every few milliseconds until it holds (true) or `timeout` has passed (false).
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kPatience);

// Whether `future` (a std::future or std::shared_future) has its result within `timeout`.
template <class Future>
bool ready_in_time(const Future& future, std::chrono::milliseconds timeout = kPatience) {
  return future.wait_for(timeout) == std::future_status::ready;
}

}  // namespace glimbra::testing
