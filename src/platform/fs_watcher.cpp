#include "platform/fs_watcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/threads.h"

namespace glimbra::platform {

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

struct WatchedFolder {
  std::string path;
  bool recursive = false;
};

}  // namespace

struct FsWatcher::State {
  Handler handler;
  // While part of a tree could not be watched, changes there are invisible: the handler hears an error every
  // `limits.degraded_repeat`.
  Limits limits;
  int inotify_fd = -1;
  int stop_fd = -1;
  int wake_fd = -1;  // a watch added from another thread has left part of a tree unwatched
  std::thread thread;
  std::mutex mutex;  // guards folders and degraded
  std::unordered_map<int, WatchedFolder> folders;
  bool degraded = false;

  ~State() {
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (stop_fd >= 0) ::close(stop_fd);
    if (wake_fd >= 0) ::close(wake_fd);
  }

  // Adds a watch on `path` and, when recursive, on every real folder below it. Returns the errno of the top
  // watch; a failed sub-folder watch marks the watcher degraded.
  int add_tree(const std::string& path, bool recursive) {
    {
      std::lock_guard lock(mutex);
      if (folders.size() >= limits.max_watches) return ENOSPC;
    }
    const int wd = ::inotify_add_watch(inotify_fd, path.c_str(), kWatchMask);
    if (wd < 0) return errno;
    {
      std::lock_guard lock(mutex);
      folders[wd] = WatchedFolder{path, recursive};
    }
    if (!recursive) return 0;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return 0;
    std::vector<std::string> subfolders;
    while (const dirent* d = ::readdir(dir)) {
      if (d->d_name[0] == '.') continue;
      if (d->d_type != DT_DIR && d->d_type != DT_UNKNOWN) continue;
      std::string child = path + "/" + d->d_name;
      // Like the scan: links and mount points are not followed.
      struct statx sx {};
      if (::statx(AT_FDCWD, child.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE, &sx) == 0 &&
          S_ISDIR(sx.stx_mode) && !(sx.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
        subfolders.push_back(std::move(child));
      }
    }
    ::closedir(dir);
    for (const auto& child : subfolders) {
      const int err = add_tree(child, true);
      if (err == ENOSPC || err == ENOMEM) {
        std::lock_guard lock(mutex);
        degraded = true;
      }
    }
    return 0;
  }

  bool is_degraded() {
    std::lock_guard lock(mutex);
    return degraded;
  }

  void deliver_error() { handler(WatchDelivery{true, {}}); }

  void handle_events(const char* buffer, ssize_t length) {
    for (const char* p = buffer; p < buffer + length;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(p);
      p += sizeof(inotify_event) + ev->len;
      if (ev->mask & IN_Q_OVERFLOW) {
        deliver_error();
        continue;
      }
      WatchedFolder folder;
      {
        std::lock_guard lock(mutex);
        const auto it = folders.find(ev->wd);
        if (it == folders.end()) continue;
        folder = it->second;
        if (ev->mask & IN_IGNORED) {
          folders.erase(it);
          continue;
        }
      }
      const std::string path = ev->len > 0 && ev->name[0] != '\0' ? folder.path + "/" + ev->name : folder.path;
      if (folder.recursive && (ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) && ev->name[0] != '.') {
        const int err = add_tree(path, true);
        if (err == ENOSPC || err == ENOMEM) {
          std::lock_guard lock(mutex);
          degraded = true;
        }
      }
      handler(WatchDelivery{false, {path}});
    }
  }

  void run() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      pollfd fds[3] = {{inotify_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
      const bool degraded_now = is_degraded();
      const int rc = ::poll(fds, 3, degraded_now ? static_cast<int>(limits.degraded_repeat.count()) : -1);
      if (rc < 0) {
        if (errno == EINTR) continue;
        deliver_error();
        return;
      }
      if (fds[1].revents != 0) return;
      if (rc == 0) {
        deliver_error();
        continue;
      }
      if (fds[2].revents != 0) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(wake_fd, &count, sizeof count);
        deliver_error();
        if (fds[0].revents == 0) continue;
      }
      const ssize_t n = ::read(inotify_fd, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        deliver_error();
        return;
      }
      const bool was_degraded = is_degraded();
      handle_events(buffer, n);
      if (!was_degraded && is_degraded()) deliver_error();
    }
  }
};

FsWatcher::FsWatcher(std::shared_ptr<State> state) : state_(std::move(state)) {}

std::unique_ptr<FsWatcher> FsWatcher::create(Handler handler, Limits limits) {
  auto state = std::make_shared<State>();
  state->handler = std::move(handler);
  state->limits = limits;
  state->inotify_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  state->stop_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  state->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (state->inotify_fd < 0 || state->stop_fd < 0 || state->wake_fd < 0) return nullptr;
  try {
    state->thread = spawn_named_thread("fs-watcher", [raw = state.get()] { raw->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return std::unique_ptr<FsWatcher>(new FsWatcher(std::move(state)));
}

FsWatcher::~FsWatcher() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(state_->stop_fd, &one, sizeof one);
  if (state_->thread.joinable()) state_->thread.join();
}

int FsWatcher::watch(const std::string& path, bool recursive) {
  const bool was_degraded = state_->is_degraded();
  const int err = state_->add_tree(path, recursive);
  if (!was_degraded && state_->is_degraded()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(state_->wake_fd, &one, sizeof one);
  }
  return err;
}

}  // namespace glimbra::platform
