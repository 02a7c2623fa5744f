#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

namespace glimbra::platform {

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// How often a waiting launch tries the lock again: a holder lets go only as its process ends, which no call
// reports to another process.
constexpr std::chrono::milliseconds kRetryEvery{25};

class LockRefusalCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "instance lock"; }
  std::string message(int) const override { return "a link stands at its name"; }
};

// Why the file could not be opened: a link at its name said as such, else the system's reason.
std::error_code open_error(const std::filesystem::path& file, int error) {
  struct stat there {};
  if (error == ELOOP && ::lstat(file.c_str(), &there) == 0 && S_ISLNK(there.st_mode)) {
    return {static_cast<int>(LockRefusal::link_at_name), lock_refusal_category()};
  }
  return {error, std::generic_category()};
}

}  // namespace

const std::error_category& lock_refusal_category() {
  static const LockRefusalCategory category;
  return category;
}

std::variant<InstanceLock, std::error_code> InstanceLock::take(const std::filesystem::path& file,
                                                               std::chrono::milliseconds patience) {
  std::error_code error;
  const bool made = std::filesystem::create_directories(file.parent_path(), error);
  if (error) return error;
  if (made) ::chmod(file.parent_path().c_str(), 0700);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return open_error(file, errno);
  // A lock of the open file (not a record lock), closed on exec: the program an update restarts into takes it anew.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int locked = 0;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(kRetryEvery);
  }
  if (locked != 0) {
    const int reason = errno;
    ::close(fd);
    return std::error_code(reason, std::generic_category());
  }
  return InstanceLock(fd);
}

}  // namespace glimbra::platform
