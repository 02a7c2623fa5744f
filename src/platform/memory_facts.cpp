/*
 * Reports the machine's memory through sysconf and a process's resident size by reading
 * /proc/<pid>/statm.
 */
#include "platform/memory_facts.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace glimbra::platform {

std::optional<uint64_t> physical_memory_bytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || page_size <= 0) return std::nullopt;
  return uint64_t(pages) * uint64_t(page_size);
}

std::optional<uint64_t> resident_bytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", int(pid));
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[128];
  ssize_t got;
  // One read, repeated only on EINTR; reading at most 127 bytes leaves room for the terminating
  // zero.
  while ((got = ::read(fd, text, sizeof text - 1)) < 0 && errno == EINTR) {
  }
  ::close(fd);
  if (got <= 0) return std::nullopt;
  text[got] = '\0';
  // "size resident shared text lib data dt", in pages.
  char* end = nullptr;
  // The first field, the total size, is parsed only to step past it.
  std::strtoull(text, &end, 10);
  if (end == text) return std::nullopt;
  const char* resident_at = end;
  const unsigned long long resident = std::strtoull(resident_at, &end, 10);
  if (end == resident_at) return std::nullopt;
  const long page_size = ::sysconf(_SC_PAGESIZE);
  // Pages times page size, with 4096 when sysconf fails: 1000 resident pages give 4096000 bytes.
  return uint64_t(resident) * uint64_t(page_size > 0 ? page_size : 4096);
}

}  // namespace glimbra::platform
