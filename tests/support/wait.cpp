/*
 * Polls the condition every 2 ms against a steady-clock deadline, checking once more after each
 * sleep, so a success just before the deadline still counts.
 */
#include "wait.h"

#include <thread>

namespace glimbra::testing {

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace glimbra::testing
