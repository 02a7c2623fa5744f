// One Glimbra Pro per user: the first launch holds the program's application id on the session bus, and a later
// launch hands over to it, which comes forward, instead of running a second program on the same stores.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "platform/instance_lock.h"
#include "shell/gobject_ptr.h"

namespace glimbra::shell {

class SingleInstance {
 public:
  enum class Role : std::uint8_t {
    first,        // this launch runs the program
    handed_over,  // the running program was asked to come forward; this launch ends
    refused,      // another runs and, with no session bus, cannot be reached; this launch ends
    unanswered,   // another runs but neither answers on the bus nor ends in time; this launch ends
    lock_failed,  // the lock cannot be taken for another reason (lock_failure says why); this launch ends
  };

  struct LockFailure {
    std::filesystem::path file;
    std::error_code error;
  };

  // Claims `identifier` as a GTK application on the session bus; GTK must be initialised. The request to come
  // forward carries `launch_token` (platform::launch_token, read before GTK started), so the desktop lets the
  // running window take the focus. The program that runs also holds an exclusive lock on `lock_file` for its whole
  // life, which guards the stores where the bus cannot: without a session bus, and while a program closes (its
  // name on the bus gone or no longer answering, its process not yet ended), when a launch waits for it to end. A
  // launch that cannot take the lock for any other reason does not run either: nothing would keep a later launch
  // that the bus does not reach off the same files.
  static std::unique_ptr<SingleInstance> claim(const std::string& identifier, const std::string& launch_token,
                                               const std::optional<std::filesystem::path>& lock_file);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }
  const LockFailure& lock_failure() const { return lock_failure_; }
  // Runs `bring_forward` on the main loop each time a later launch hands over to this one.
  void on_handover(std::function<void()> bring_forward) { bring_forward_ = std::move(bring_forward); }

 private:
  SingleInstance() = default;

  Role role_ = Role::first;
  GObjectPtr<GtkApplication> application_;
  unsigned long activate_handler_ = 0;
  std::optional<platform::InstanceLock> lock_;
  LockFailure lock_failure_;
  std::function<void()> bring_forward_;
};

}  // namespace glimbra::shell
