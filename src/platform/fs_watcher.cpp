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
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/descriptor_path.h"
#include "platform/mount_root.h"
#include "platform/threads.h"

namespace glimbra::platform {

namespace {

// A folder is watched through a descriptor opened on it, so the watch lands on exactly the folder whose identity
// was read, even when the path is replaced meanwhile.
constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const Identity&) const = default;
};

struct WatchedFolder {
  std::string path;
  bool recursive = false;
  Identity identity;
};

// A path given to watch(): whichever folder stands there is the one watched.
struct WatchedPath {
  std::string path;
  bool recursive = false;
  int wd = -1;  // -1 while no folder that can be watched stands there
  Identity identity;
};

std::optional<Identity> folder_at(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0 || !S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  return Identity{st.st_dev, st.st_ino};
}

bool at_or_below(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// The path without trailing separators ("/" stays).
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool out_of_watches(int err) { return err == ENOSPC || err == ENOMEM; }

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
  std::mutex mutex;  // guards the members below; the handler is called without it
  std::unordered_map<int, WatchedFolder> folders;
  std::vector<WatchedPath> paths;
  bool degraded = false;

  ~State() {
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (stop_fd >= 0) ::close(stop_fd);
    if (wake_fd >= 0) ::close(wake_fd);
  }

  void wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
  }

  // Adds a watch on the folder at `path` and, when recursive, on every real folder below it. Returns the errno of
  // the top watch; a failed sub-folder watch marks the watcher degraded.
  int add_tree_locked(const std::string& path, bool recursive, bool follow, WatchedPath* top = nullptr) {
    if (folders.size() >= limits.max_watches) return ENOSPC;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno;
    struct stat st {};
    const int wd =
        ::fstat(fd, &st) == 0 ? ::inotify_add_watch(inotify_fd, descriptor_path(fd).c_str(), kWatchMask) : -1;
    if (wd < 0) {
      const int err = errno;
      ::close(fd);
      return err;
    }
    const Identity identity{st.st_dev, st.st_ino};
    folders[wd] = WatchedFolder{path, recursive, identity};
    if (top != nullptr) {
      top->wd = wd;
      top->identity = identity;
    }
    DIR* dir = recursive ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
      ::close(fd);
      return 0;
    }
    std::vector<std::string> subfolders;
    struct statx folder {};
    if (::statx(::dirfd(dir), "", AT_EMPTY_PATH, kMountRootStatxMask, &folder) != 0) {
      ::closedir(dir);
      return 0;
    }
    while (const dirent* d = ::readdir(dir)) {
      if (d->d_name[0] == '.') continue;
      if (d->d_type != DT_DIR && d->d_type != DT_UNKNOWN) continue;
      // Like the scan: links and mount points are not followed.
      struct statx sx {};
      if (::statx(::dirfd(dir), d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kMountRootStatxMask, &sx) == 0 &&
          S_ISDIR(sx.stx_mode) && !is_mount_root(sx, folder)) {
        subfolders.push_back((path == "/" ? path : path + "/") + d->d_name);
      }
    }
    ::closedir(dir);
    for (const auto& child : subfolders) {
      if (out_of_watches(add_tree_locked(child, true, false))) degraded = true;
    }
    return 0;
  }

  void drop_locked(int wd) {
    if (folders.erase(wd) > 0) ::inotify_rm_watch(inotify_fd, wd);
  }

  bool is_watched_path_wd(int wd) const {
    for (const WatchedPath& w : paths) {
      if (w.wd == wd) return true;
    }
    return false;
  }

  bool names_watched_path(const std::string& path) const {
    for (const WatchedPath& w : paths) {
      if (w.path == path) return true;
    }
    return false;
  }

  // Ends the watches at or below `top` whose folder no longer stands at their path (moved away, deleted or
  // replaced): their events would be reported under a path that now means another folder. Watched paths are
  // left to check_paths_locked.
  void prune_stale_locked(const std::string& top) {
    std::vector<int> stale;
    for (const auto& [wd, folder] : folders) {
      if (!at_or_below(folder.path, top) || is_watched_path_wd(wd)) continue;
      if (folder_at(folder.path, false) != folder.identity) stale.push_back(wd);
    }
    for (const int wd : stale) drop_locked(wd);
  }

  // Makes every watched path watch the folder standing there now; adds the paths whose watch ended or began.
  void check_paths_locked(std::vector<std::string>& changed) {
    for (WatchedPath& w : paths) {
      const std::optional<Identity> now = folder_at(w.path, true);
      if (w.wd >= 0 && folders.contains(w.wd) && now == w.identity) continue;
      const bool had = w.wd >= 0;
      if (had) drop_locked(w.wd);
      w.wd = -1;
      prune_stale_locked(w.path);
      if (now && out_of_watches(add_tree_locked(w.path, w.recursive, true, &w))) degraded = true;
      if (had || w.wd >= 0) changed.push_back(w.path);
    }
  }

  bool is_degraded() {
    std::lock_guard lock(mutex);
    return degraded;
  }

  void deliver_error() { handler(WatchDelivery{true, {}}); }

  // Reads one batch of events into one delivery, keeping the watches in step with the folders on the way.
  void handle_events(const char* buffer, ssize_t length) {
    WatchDelivery changes;
    bool overflow = false;
    bool newly_degraded = false;
    {
      std::lock_guard lock(mutex);
      const bool was_degraded = degraded;
      bool check = false;
      std::vector<std::string> moved_away;
      for (const char* p = buffer; p < buffer + length;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(p);
        p += sizeof(inotify_event) + ev->len;
        if (ev->mask & IN_Q_OVERFLOW) {
          // Whatever was lost may have replaced a watched folder.
          overflow = check = true;
          continue;
        }
        const auto it = folders.find(ev->wd);
        if (it == folders.end()) continue;
        const bool watched_path = is_watched_path_wd(ev->wd);
        if (ev->mask & IN_IGNORED) {
          folders.erase(it);
          check = check || watched_path;
          continue;
        }
        const WatchedFolder folder = it->second;
        if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
          if (watched_path) {
            check = true;
          } else if (ev->mask & IN_MOVE_SELF) {
            moved_away.push_back(folder.path);
          }
          // A deleted folder has nothing more to report, and its IN_IGNORED waits until its last user closes it:
          // a new folder at the path, even one given the same inode number, is a new watch.
          if (ev->mask & IN_DELETE_SELF) drop_locked(ev->wd);
        }
        const bool named = ev->len > 0 && ev->name[0] != '\0';
        std::string path = named ? (folder.path == "/" ? "/" : folder.path + "/") + ev->name : folder.path;
        if (folder.recursive && named && (ev->mask & IN_ISDIR) && (ev->mask & (IN_CREATE | IN_MOVED_TO)) &&
            ev->name[0] != '.') {
          if (out_of_watches(add_tree_locked(path, true, false))) degraded = true;
        }
        // A watched parent reports what happened to a watched folder by its name.
        check = check || (named && names_watched_path(path));
        changes.paths.push_back(std::move(path));
      }
      for (const std::string& path : moved_away) prune_stale_locked(path);
      if (check) check_paths_locked(changes.paths);
      newly_degraded = !was_degraded && degraded;
    }
    if (overflow) deliver_error();
    if (!changes.paths.empty()) handler(changes);
    if (newly_degraded) deliver_error();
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
      handle_events(buffer, n);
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
  std::lock_guard lock(state_->mutex);
  const bool was_degraded = state_->degraded;
  WatchedPath watched{without_trailing_slashes(path), recursive, -1, {}};
  const int err = state_->add_tree_locked(watched.path, recursive, true, &watched);
  if (err == 0) state_->paths.push_back(std::move(watched));
  if (!was_degraded && state_->degraded) state_->wake();
  return err;
}

void FsWatcher::check_paths() {
  std::lock_guard lock(state_->mutex);
  const bool was_degraded = state_->degraded;
  std::vector<std::string> changed;
  state_->check_paths_locked(changed);
  if (!was_degraded && state_->degraded) state_->wake();
}

bool FsWatcher::watches(const std::string& path) {
  const std::string key = without_trailing_slashes(path);
  std::lock_guard lock(state_->mutex);
  for (const auto& [wd, folder] : state_->folders) {
    if (folder.path == key && folder_at(key, true) == folder.identity) return true;
  }
  return false;
}

}  // namespace glimbra::platform
