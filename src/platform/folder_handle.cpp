#include "platform/folder_handle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_calls.h"

namespace glimbra::platform {

std::optional<FolderHandle> FolderHandle::open(const std::filesystem::path& path, dev_t device, ino_t inode) {
  const int fd = file_calls().open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  FolderHandle handle(fd, device, inode);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev != device || info.st_ino != inode) {
    return std::nullopt;
  }
  return handle;
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(other.fd_), device_(other.device_), inode_(other.inode_) {
  other.fd_ = -1;
}

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) file_calls().close(fd_);
}

std::filesystem::path FolderHandle::reach() const { return "/proc/self/fd/" + std::to_string(fd_); }

bool FolderHandle::is_at(const std::filesystem::path& path) const {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device_ && info.st_ino == inode_;
}

}  // namespace glimbra::platform
