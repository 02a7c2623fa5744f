/*
 * The real SaverTiming: the steady clock, and platform address waits and wakes on the change
 * counter.
 */
#include "metadata/saver_timing.h"

#include "platform/address_wait.h"

namespace glimbra {

namespace {

class SystemSaverTiming final : public SaverTiming {
 public:
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void wait(const std::atomic<std::uint32_t>& counter, std::uint32_t seen,
            std::optional<std::chrono::milliseconds> timeout) override {
    platform::wait_on_address(counter, seen, timeout);
  }
  void wake_all(std::atomic<std::uint32_t>& counter) override { platform::wake_by_address_all(counter); }
};

}  // namespace

std::shared_ptr<SaverTiming> system_saver_timing() {
  // Built once, so every call returns the same instance.
  static const auto timing = std::make_shared<SystemSaverTiming>();
  return timing;
}

}  // namespace glimbra
