#include "platform/folder_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <utility>

namespace glimbra::platform {

namespace {

bool look_at(int folder, const char* path, struct statx& sx, int flags = 0) {
  return ::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0;
}

uint64_t device_of(const struct statx& sx) { return makedev(sx.stx_dev_major, sx.stx_dev_minor); }

uint64_t mount_id_of(const struct statx& sx) { return (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0; }

// Whether `here` is the root of its mount, given the folder above it.
bool is_mount_root(const struct statx& here, const struct statx& above) {
  if ((here.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (here.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  if (mount_id_of(here) != 0 && mount_id_of(above) != 0) return mount_id_of(here) != mount_id_of(above);
  return device_of(here) != device_of(above);
}

}  // namespace

std::optional<FolderVolume> folder_volume(const std::string& path) {
  const int folder = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return std::nullopt;
  const int top = open_mount_root(folder);
  std::optional<FolderVolume> volume;
  if (top >= 0) {
    FolderVolume found{open_folder_path(folder), open_folder_path(top)};
    if (!found.resolved.empty() && !found.mount_point.empty()) volume = std::move(found);
    ::close(top);
  }
  ::close(folder);
  return volume;
}

std::string open_folder_path(int folder) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t size = ::readlink(link.c_str(), target, sizeof(target) - 1);
  if (size <= 0 || target[0] != '/') return {};
  return std::string(target, static_cast<size_t>(size));
}

int open_mount_root(int folder) {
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
      const int error = errno;
      if (above_fd >= 0) ::close(above_fd);
      ::close(here_fd);
      errno = error;
      return -1;
    }
    const bool top = device_of(above) == device_of(here) && above.stx_ino == here.stx_ino;
    if (top || is_mount_root(here, above)) {
      ::close(above_fd);
      return here_fd;
    }
    ::close(here_fd);
    here_fd = above_fd;
    here = above;
  }
}

}  // namespace glimbra::platform
