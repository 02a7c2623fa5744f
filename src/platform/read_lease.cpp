#include "platform/read_lease.h"

#include <fcntl.h>
#include <signal.h>

#include <cerrno>

namespace glimbra::platform {

int take_read_lease(int fd) {
  // A broken lease signals its holder, with SIGIO unless told otherwise, and SIGIO ends a process. SIGURG is
  // ignored unless handled, so it covers the moment until the owner is cleared and nobody is signalled at all.
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return -1;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return -1;
  if (::fcntl(fd, F_SETOWN, 0) != 0) {
    const int error = errno;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    errno = error;
    return -1;
  }
  return 0;
}

bool read_lease_broken(int fd) { return ::fcntl(fd, F_GETLEASE) != F_RDLCK; }

}  // namespace glimbra::platform
