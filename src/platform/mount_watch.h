// Hears the system's table of mounted volumes change: a volume mounted or unmounted anywhere.
#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace glimbra::platform {

class MountWatch {
 public:
  // Starts the "mount-watch" thread, which calls `changed` after each change of the mount table from the moment this
  // returns; `changed` must not throw. Throws std::system_error when the thread cannot be made.
  explicit MountWatch(std::function<void()> changed);
  // Stops the thread and waits for it; no call of `changed` follows. Never call it from `changed`.
  ~MountWatch();
  MountWatch(const MountWatch&) = delete;
  MountWatch& operator=(const MountWatch&) = delete;

  struct Loop;

 private:
  std::unique_ptr<Loop> loop_;
  std::thread thread_;
};

}  // namespace glimbra::platform
