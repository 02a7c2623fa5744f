// A folder held open without following a link at its name, so that work inside it lands in that folder even
// when its name is given to another item (a link to elsewhere) meanwhile.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace glimbra::platform {

class FolderHandle {
 public:
  // The folder at `path` when it is one (a link there is refused) and is the folder of that device and inode;
  // none otherwise. The open goes through file_calls().
  static std::optional<FolderHandle> open(const std::filesystem::path& path, dev_t device, ino_t inode);

  // The folder `folder`, which must lie below `root`, reached from `root` one folder at a time without following
  // a link on the way (`root` itself is followed: the user chose it, link or not); none when a part of the way is
  // no folder, is a link or cannot be opened, or `folder` does not lie below `root`. Root is opened through
  // file_calls().
  static std::optional<FolderHandle> open_below(const std::filesystem::path& root, const std::filesystem::path& folder);

  // The folder at `path` as it is now, a link there followed: a folder the user chose (the library's folder, link
  // or not). None when it is no folder or cannot be opened. The open goes through file_calls().
  static std::optional<FolderHandle> open_followed(const std::filesystem::path& path);

  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&&) = delete;
  FolderHandle(const FolderHandle&) = delete;
  ~FolderHandle();

  // A path that reaches the held folder itself, whatever name it has now: the kernel's link to the descriptor.
  std::filesystem::path reach() const;

  // The descriptor (O_PATH), for calls made relative to the folder.
  int fd() const { return fd_; }

  // Whether `path` names the held folder itself now, not a link or another item.
  bool is_at(const std::filesystem::path& path) const;

 private:
  FolderHandle(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}
  int fd_;
  dev_t device_;
  ino_t inode_;
};

}  // namespace glimbra::platform
