/*
 * Helper-side primitives for a child whose standard input and output are its link to the parent:
 * resource caps set at start, a one-shot real-time alarm, and writes and reads that go on through
 * EINTR and short transfers until every byte has moved.
 */
#include "platform/helper_side.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>

namespace glimbra::platform {

void limit_own_resources(std::uint64_t address_space_bytes) {
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  // Soft and hard limits are both the cap, so an unprivileged process cannot raise it again later.
  const rlimit space{rlim_t(address_space_bytes), rlim_t(address_space_bytes)};
  ::setrlimit(RLIMIT_AS, &space);
}

void set_own_alarm(long ms) {
  itimerval timer{};
  timer.it_value.tv_sec = ms / 1000;
  // The remainder becomes microseconds: 2500 ms gives 2 s and 500000 us.
  timer.it_value.tv_usec = (ms % 1000) * 1000;
  ::setitimer(ITIMER_REAL, &timer, nullptr);
}

bool send_to_parent(const void* data, std::size_t size) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(STDOUT_FILENO, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= std::size_t(n);
  }
  return true;
}

ParentRead receive_from_parent(void* out, std::size_t size) {
  auto* p = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(STDIN_FILENO, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 && got == 0) return ParentRead::end_of_stream;
    if (n <= 0) return ParentRead::broken;
    got += std::size_t(n);
  }
  return ParentRead::whole;
}

}  // namespace glimbra::platform
