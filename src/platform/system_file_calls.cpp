#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_calls.h"
#include "platform/read_lease.h"
#include "platform/trash.h"
#include "platform/write_watch.h"

namespace glimbra::platform {

// Apart from the seam itself, so that the seam includes none of the code that calls through it (the Trash, the
// leases, the watch for writes).
const FileCalls& system_file_calls() {
  static const FileCalls calls{
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); },
      [](int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); },
      [](int fd, const struct iovec* pieces, int count) { return ::writev(fd, pieces, count); },
      [](int fd) { return ::fsync(fd); },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); },
      [](const char* from, const char* to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); },
      [](const char* existing, const char* name) { return ::link(existing, name); },
      [](const char* path, mode_t mode) { return ::mkdir(path, mode); },
      [](const char* path) { return ::unlink(path); },
      [](const char* path) { return ::rmdir(path); },
      trash_item_at,
      take_read_lease,
      await_file_change,
  };
  return calls;
}

}  // namespace glimbra::platform
