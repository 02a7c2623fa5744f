/*
 * Starts a helper with posix_spawn, giving it one end of a Unix stream socket pair as standard
 * input and output, and talks to it over the other end. Sends and receives never block: they fall
 * back on poll through wait_for until the deadline. child_has_ended and end_child reap the child
 * and clear its pid.
 */
#include "platform/child_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace glimbra::platform {

namespace {

// Waits for `events` on the socket until the deadline; false at the deadline or on a poll failure.
bool wait_for(int fd, short events, Deadline deadline) {
  for (;;) {
    // The time left is rounded up, so 0.4 ms left polls for 1 ms rather than giving up; each poll
    // lasts at most 60 s, then the clock is checked again.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, int(std::min<long long>(left.count(), 60'000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return false;
    if (ready > 0) return true;
  }
}

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  bool ready = false;

  explicit SpawnSetup(int child_end) {
    if (posix_spawnattr_init(&attributes) != 0) return;
    if (posix_spawn_file_actions_init(&actions) != 0) {
      posix_spawnattr_destroy(&attributes);
      return;
    }
    // The child gets every signal at its default and none blocked, since a spawned program
    // otherwise inherits this process's mask and ignored signals.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // dup2 onto the same descriptor number would keep close-on-exec set, so the socket is never 0 or 1 here:
    // standard input and output of this process are open.
    ready = posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
            posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, child_end, STDIN_FILENO) == 0 &&
            posix_spawn_file_actions_adddup2(&actions, child_end, STDOUT_FILENO) == 0 &&
            posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::optional<ChildProcess> spawn_child(const std::string& program) {
  if (!program.starts_with('/')) return std::nullopt;
  int ends[2];
  // SOCK_CLOEXEC keeps both ends out of other programs started; the dup2 in the child gives it
  // copies on 0 and 1 without the flag.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return std::nullopt;
  std::optional<ChildProcess> child;
  if (ends[1] > STDOUT_FILENO) {
    const SpawnSetup setup(ends[1]);
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (setup.ready && ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv, environ) == 0) {
      child = ChildProcess{pid, ends[0]};
    }
  }
  ::close(ends[1]);
  // The child's end was closed just above either way, so the child's exit later reads as end of
  // stream; our end is closed only when nothing started.
  if (!child) ::close(ends[0]);
  return child;
}

bool send_to_child(const ChildProcess& child, const void* data, size_t size, Deadline deadline) {
  const auto* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns writing to a child that has gone into a failure instead of SIGPIPE, and
    // MSG_DONTWAIT leaves every wait to the deadline.
    const ssize_t n = ::send(child.socket, p, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(child.socket, POLLOUT, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool receive_from_child(const ChildProcess& child, void* out, size_t size, Deadline deadline) {
  auto* p = static_cast<char*>(out);
  while (size > 0) {
    const ssize_t n = ::recv(child.socket, p, size, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_for(child.socket, POLLIN, deadline)) return false;
      continue;
    }
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

bool child_is_quiet(const ChildProcess& child) {
  if (child.socket < 0) return false;
  // Any ready event, including a closed peer flagged by POLLRDHUP, or a poll error means not
  // quiet.
  pollfd p{child.socket, POLLIN | POLLRDHUP, 0};
  int ready;
  while ((ready = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
  }
  return ready == 0;
}

ReplyStart wait_for_reply(const ChildProcess& child, Deadline deadline) {
  for (;;) {
    char first = 0;
    // MSG_PEEK leaves the byte in the socket, so receive_from_child reads it as part of the reply.
    const ssize_t n = ::recv(child.socket, &first, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) return ReplyStart::arrived;
    if (n == 0) return ReplyStart::hung_up;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return ReplyStart::hung_up;  // reset by a child that died
    if (!wait_for(child.socket, POLLIN | POLLRDHUP, deadline)) return ReplyStart::timed_out;
  }
}

bool child_has_ended(ChildProcess& child) {
  if (child.pid <= 0) return true;
  pid_t r;
  while ((r = ::waitpid(child.pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
  }
  // Zero means still running; a returned pid, or a failure such as ECHILD, counts as ended and the
  // pid is forgotten.
  if (r == 0) return false;
  child.pid = -1;
  return true;
}

void end_child(ChildProcess& child) {
  if (child.pid > 0) {
    ::kill(child.pid, SIGKILL);
    while (::waitpid(child.pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (child.socket >= 0) ::close(child.socket);
  child = ChildProcess{};
}

}  // namespace glimbra::platform
