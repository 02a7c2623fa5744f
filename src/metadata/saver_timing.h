// The clock and the change wait of the metadata saver, replaceable so tests can drive its quiet period.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

namespace glimbra {

class SaverTiming {
 public:
  virtual ~SaverTiming() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  // Returns when the counter no longer holds `seen`, after a wake, after `timeout` (none: no limit), or
  // spuriously.
  virtual void wait(const std::atomic<std::uint32_t>& counter, std::uint32_t seen,
                    std::optional<std::chrono::milliseconds> timeout) = 0;
  virtual void wake_all(std::atomic<std::uint32_t>& counter) = 0;
};

// The monotonic clock and futex waits.
std::shared_ptr<SaverTiming> system_saver_timing();

}  // namespace glimbra
