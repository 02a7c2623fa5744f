#include "platform/write_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/descriptor_path.h"

namespace glimbra::platform {

void await_file_change(int fd, int timeout_ms) {
  if (timeout_ms <= 0) return;
  // The watch goes on the open file itself, through its name under /proc, so a rename of the file meanwhile
  // changes nothing.
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  const bool watching = watch >= 0 && ::inotify_add_watch(watch, descriptor_path(fd).c_str(),
                                                          IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE) >= 0;
  // Without a watch (no inotify instance left, no /proc) the poll of a negative descriptor only waits out the time.
  struct pollfd wait {
    watching ? watch : -1, POLLIN, 0
  };
  ::poll(&wait, 1, timeout_ms);
  if (watch >= 0) ::close(watch);
}

}  // namespace glimbra::platform
