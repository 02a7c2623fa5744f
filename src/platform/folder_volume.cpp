/*
 * Finds the mount a folder lies on in two ways, both stopping where is_mount_root says a folder
 * roots its mount. folder_volume resolves the path with realpath and climbs its text one parent at
 * a time. open_mount_root climbs by descriptors through "..". Both compare statx results read with
 * kMountRootStatxMask.
 */
#include "platform/folder_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/file_ids.h"
#include "platform/mount_root.h"

namespace glimbra::platform {

namespace {

// AT_EMPTY_PATH in `flags` with an empty `path` makes statx look at the descriptor `folder`
// itself.
bool look_at(int folder, const char* path, struct statx& sx, int flags = 0) {
  return ::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, kMountRootStatxMask, &sx) == 0;
}

bool look_at(const std::string& path, struct statx& sx) { return look_at(AT_FDCWD, path.c_str(), sx); }

// Device major, minor and inode together name one item; the file system root is the only folder
// whose ".." matches it.
bool same_item(const struct statx& a, const struct statx& b) {
  return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor && a.stx_ino == b.stx_ino;
}

}  // namespace

std::optional<FolderVolume> folder_volume(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  FolderVolume volume;
  volume.resolved = resolved.get();
  struct statx here {};
  if (!look_at(volume.resolved, here)) return std::nullopt;

  // Up from the folder to the root of its mount; a resolved path has no links or dots left to climb through.
  std::string at = volume.resolved;
  // The climb ends at "/" at the latest, so "/" is the mount point when no folder below it roots a
  // mount.
  while (at != "/") {
    const size_t slash = at.find_last_of('/');
    // A slash at index 0 means the parent is the root: "/home" gives "/", while "/home/ana" gives
    // "/home".
    std::string parent = slash == 0 ? std::string("/") : at.substr(0, slash);
    struct statx above {};
    if (!look_at(parent, above)) return std::nullopt;
    if (is_mount_root(here, above)) break;
    at = std::move(parent);
    here = above;
  }
  volume.mount_point = std::move(at);
  // The serial stays 0 when volume_identity has none.
  if (const auto identity = volume_identity(volume.resolved)) volume.serial = identity->serial;
  return volume;
}

int open_mount_root(int folder) {
  // The climb closes each descriptor it leaves, so it works on a duplicate and the caller's
  // `folder` stays open and untouched.
  int here_fd = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (here_fd < 0) return -1;
  struct statx here {};
  if (!look_at(here_fd, "", here, AT_EMPTY_PATH)) {
    ::close(here_fd);
    return -1;
  }
  for (;;) {
    // ".." of a mount's root is the folder above the mount, so the climb crosses into the mount above.
    const int above_fd = ::openat(here_fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statx above {};
    if (above_fd < 0 || !look_at(above_fd, "", above, AT_EMPTY_PATH)) {
      // The close calls may overwrite errno, so the failure's errno is kept and restored before
      // returning.
      const int error = errno;
      if (above_fd >= 0) ::close(above_fd);
      ::close(here_fd);
      errno = error;
      return -1;
    }
    if (same_item(above, here) || is_mount_root(here, above)) {
      ::close(above_fd);
      return here_fd;
    }
    ::close(here_fd);
    here_fd = above_fd;
    here = above;
  }
}

}  // namespace glimbra::platform
