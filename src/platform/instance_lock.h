// Keeps a second process of the program off the user's folders, whatever the session bus says.
#pragma once

#include <chrono>
#include <filesystem>
#include <system_error>
#include <variant>

namespace glimbra::platform {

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
  // it.
  static std::variant<InstanceLock, std::error_code> take(const std::filesystem::path& file,
                                                          std::chrono::milliseconds patience = {});

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace glimbra::platform
