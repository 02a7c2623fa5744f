#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace glimbra::platform {

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

std::variant<InstanceLock, std::error_code> InstanceLock::take(const std::filesystem::path& file) {
  std::error_code error;
  const bool made = std::filesystem::create_directories(file.parent_path(), error);
  if (error) return error;
  if (made) ::chmod(file.parent_path().c_str(), 0700);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::error_code(errno, std::generic_category());
  // A lock of the open file (not a record lock), closed on exec: the program an update restarts into takes it anew.
  int locked = 0;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0) {
    const int reason = errno;
    ::close(fd);
    return std::error_code(reason, std::generic_category());
  }
  return InstanceLock(fd);
}

}  // namespace glimbra::platform
