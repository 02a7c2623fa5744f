// Waiting on a 32-bit word until another thread changes it (a futex), with an optional time-out.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace glimbra::platform {

// Returns when the word no longer holds `seen`, when it is woken, when `timeout` has passed (none: no
// limit), or spuriously; callers check their condition again.
void wait_on_address(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                     std::optional<std::chrono::milliseconds> timeout);

// Wakes every thread waiting on the word.
void wake_by_address_all(std::atomic<std::uint32_t>& word);

}  // namespace glimbra::platform
