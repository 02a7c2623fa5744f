// Keeps a second process of the program off the user's folders, whatever the session bus says.
#pragma once

#include <chrono>
#include <filesystem>
#include <system_error>
#include <variant>

namespace glimbra::platform {

// Why the lock was not taken where the system's own reason would mislead: a link stands at the lock file's name,
// which the lock is never taken through ("Too many levels of symbolic links", the system says).
enum class LockRefusal : int { link_at_name = 1 };
const std::error_category& lock_refusal_category();

// An exclusive lock on a file, held until the object goes or the process ends (the kernel drops it then, even
// after a crash).
class InstanceLock {
 public:
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&&) = delete;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();

  // Takes the lock on `file`, making the file (0600) and its folder (0700) when missing, and waiting up to
  // `patience` for another holder to let it go: the lock, or the error, EWOULDBLOCK when another holder still has
  // it, LockRefusal::link_at_name when a link stands at the file's name.
  static std::variant<InstanceLock, std::error_code> take(const std::filesystem::path& file,
                                                          std::chrono::milliseconds patience = {});

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace glimbra::platform
