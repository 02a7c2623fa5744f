/*
 * Opens folders as O_PATH descriptors in three ways and keeps each with its device and inode:
 * checked against a known identity, walked down from a root without following links, or followed
 * as given. Each failure becomes a HeldFolder holding only an error, built by failed() through
 * os_error.
 */
#include "platform/folder_handle.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <iterator>
#include <string>
#include <vector>

#include "platform/descriptor_path.h"
#include "platform/file_calls.h"
#include "platform/os_error.h"

namespace glimbra::platform {

namespace {

HeldFolder failed(int error) { return HeldFolder{std::nullopt, os_error(error)}; }

}  // namespace

HeldFolder FolderHandle::open(const std::filesystem::path& path, dev_t device, ino_t inode) {
  const int fd = file_calls().open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return failed(errno);
  // The handle is made before the checks, so on each failing return below its destructor closes
  // the descriptor.
  HeldFolder held{FolderHandle(fd, device, inode), {}};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failed(errno);
  // Another folder at the name is not the folder asked for: that one is gone from it.
  if (!S_ISDIR(info.st_mode) || info.st_dev != device || info.st_ino != inode) return failed(ENOENT);
  return held;
}

HeldFolder FolderHandle::open_below(const std::filesystem::path& root, const std::filesystem::path& folder) {
  // Root's parts must begin folder's parts: root "/lib/" and folder "/lib/a/./b" give the way {a,
  // b}; a ".." or a folder equal to root fails as ENOTDIR.
  std::vector<std::filesystem::path> way;
  auto at = folder.begin();
  for (auto part = root.begin(); part != root.end(); ++part, ++at) {
    if (part->empty() && std::next(part) == root.end()) break;  // a trailing separator
    if (at == folder.end() || *at != *part) return failed(ENOTDIR);
  }
  for (; at != folder.end(); ++at) {
    if (at->empty() || *at == ".") continue;
    if (*at == "..") return failed(ENOTDIR);
    way.push_back(*at);
  }
  if (way.empty()) return failed(ENOTDIR);

  int fd = file_calls().open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return failed(errno);
  for (const std::filesystem::path& name : way) {
    // Each step refuses a link; errno is kept before the close that could change it, and only one
    // descriptor is held at a time.
    const int next = ::openat(fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    file_calls().close(fd);
    if (next < 0) return failed(error);
    fd = next;
  }
  struct stat info {};
  // The last step is checked once more, and a failure closes the descriptor.
  const int error = ::fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
  if (error != 0) {
    file_calls().close(fd);
    return failed(error);
  }
  return HeldFolder{FolderHandle(fd, info.st_dev, info.st_ino), {}};
}

HeldFolder FolderHandle::open_followed(const std::filesystem::path& path) {
  const int fd = file_calls().open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return failed(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    file_calls().close(fd);
    return failed(error);
  }
  return HeldFolder{FolderHandle(fd, info.st_dev, info.st_ino), {}};
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(other.fd_), device_(other.device_), inode_(other.inode_) {
  // The moved-from handle gives up its descriptor, so only one destructor closes it.
  other.fd_ = -1;
}

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) file_calls().close(fd_);
}

std::filesystem::path FolderHandle::reach() const { return descriptor_path(fd_); }

bool FolderHandle::is_at(const std::filesystem::path& path) const {
  struct stat info {};
  // lstat is used, so a link at `path` never matches, even one that leads to the held folder.
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_dev == device_ && info.st_ino == inode_;
}

}  // namespace glimbra::platform
