#include "platform/folder_handle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <iterator>
#include <string>
#include <vector>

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

std::optional<FolderHandle> FolderHandle::open_below(const std::filesystem::path& root,
                                                     const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> way;
  auto at = folder.begin();
  for (auto part = root.begin(); part != root.end(); ++part, ++at) {
    if (part->empty() && std::next(part) == root.end()) break;  // a trailing separator
    if (at == folder.end() || *at != *part) return std::nullopt;
  }
  for (; at != folder.end(); ++at) {
    if (at->empty() || *at == ".") continue;
    if (*at == "..") return std::nullopt;
    way.push_back(*at);
  }
  if (way.empty()) return std::nullopt;

  int fd = file_calls().open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  for (const std::filesystem::path& name : way) {
    const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    file_calls().close(fd);
    if (next < 0) return std::nullopt;
    fd = next;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
    file_calls().close(fd);
    return std::nullopt;
  }
  return FolderHandle(fd, info.st_dev, info.st_ino);
}

std::optional<FolderHandle> FolderHandle::open_followed(const std::filesystem::path& path) {
  const int fd = file_calls().open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    file_calls().close(fd);
    return std::nullopt;
  }
  return FolderHandle(fd, info.st_dev, info.st_ino);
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
