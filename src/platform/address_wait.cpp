/*
 * Implements the wait and the wake on a 32-bit atomic with Linux's futex call, private to this
 * process. The wait passes the value the caller last saw, so the kernel returns at once instead of
 * sleeping when the word changed before the call.
 */
#include "platform/address_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <climits>

namespace glimbra::platform {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free,
              "the futex word must be the atomic's own storage");

void wait_on_address(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                     std::optional<std::chrono::milliseconds> timeout) {
  timespec relative{};
  timespec* limit = nullptr;
  if (timeout) {
    // A negative time-out counts as zero, so the wait returns at once; 1500 ms becomes 1 s and
    // 500000000 ns, the relative limit FUTEX_WAIT takes.
    const auto millis = timeout->count() < 0 ? 0 : timeout->count();
    relative.tv_sec = static_cast<time_t>(millis / 1000);
    relative.tv_nsec = static_cast<long>((millis % 1000) * 1000000);
    limit = &relative;
  }
  // EAGAIN (the word already changed), EINTR and ETIMEDOUT all simply return to the caller's check.
  syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, limit, nullptr, 0);
}

void wake_by_address_all(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace glimbra::platform
