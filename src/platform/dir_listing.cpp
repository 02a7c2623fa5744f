#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_ids.h"

namespace glimbra::platform {

namespace {

EntryKind kind_of(uint16_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return EntryKind::file;
    case S_IFDIR: return EntryKind::folder;
    case S_IFLNK: return EntryKind::symlink;
    default: return EntryKind::other;
  }
}

constexpr unsigned kStatxMask = STATX_TYPE | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_BTIME;

}  // namespace

int64_t unix_time_to_millis(int64_t seconds, uint32_t nanoseconds) {
  const __int128 total_ns = static_cast<__int128>(seconds) * 1'000'000'000 + nanoseconds;
  return static_cast<int64_t>(total_ns / 1'000'000);
}

FolderStatus probe_folder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FolderStatus::missing;
  if (!S_ISDIR(st.st_mode)) return FolderStatus::not_a_folder;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return FolderStatus::unreadable;
  errno = 0;
  ::readdir(dir);
  const int err = errno;
  ::closedir(dir);
  return err == 0 ? FolderStatus::available : FolderStatus::unreadable;
}

ListingResult read_directory_entries(const std::string& path, FileIdFilter wants_file_id) {
  ListingResult result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    result.error = errno;
    ::close(fd);
    return result;
  }
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      if (errno != 0) {
        result.error = errno;
        result.entries.clear();
      }
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    struct statx sx {};
    // An entry removed between the two calls is simply not listed.
    if (::statx(fd, d->d_name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT, kStatxMask, &sx) != 0) {
      continue;
    }
    DirectoryEntry e;
    e.name = d->d_name;
    e.kind = kind_of(sx.stx_mode);
    e.is_mount_root = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    e.inode = sx.stx_ino;
    e.size = static_cast<int64_t>(sx.stx_size);
    e.allocated_size = static_cast<int64_t>(sx.stx_blocks) * 512;
    e.modified_at = unix_time_to_millis(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    if (sx.stx_mask & STATX_BTIME) e.created_at = unix_time_to_millis(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    if (wants_file_id != nullptr && wants_file_id(e.name, e.kind)) {
      e.file_id = file_id_at(fd, d->d_name);
    }
    result.entries.push_back(std::move(e));
  }
  ::closedir(dir);
  return result;
}

std::optional<uint64_t> volume_free_bytes(const std::string& path) {
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) return std::nullopt;
  return static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
}

}  // namespace glimbra::platform
