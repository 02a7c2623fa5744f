#include "platform/folder_volume.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace glimbra::platform {

namespace {

bool look_at(int folder, const char* path, struct statx& sx, int flags = 0) {
  return ::statx(folder, path, flags | AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0;
}

bool look_at(const std::string& path, struct statx& sx) { return look_at(AT_FDCWD, path.c_str(), sx); }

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
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  FolderVolume volume;
  volume.resolved = resolved.get();
  struct statx here {};
  if (!look_at(volume.resolved, here)) return std::nullopt;

  // Up from the folder to the root of its mount; a resolved path has no links or dots left to climb through.
  std::string at = volume.resolved;
  while (at != "/") {
    const size_t slash = at.find_last_of('/');
    std::string parent = slash == 0 ? std::string("/") : at.substr(0, slash);
    struct statx above {};
    if (!look_at(parent, above)) return std::nullopt;
    if (is_mount_root(here, above)) break;
    at = std::move(parent);
    here = above;
  }
  volume.mount_point = std::move(at);
  return volume;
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
