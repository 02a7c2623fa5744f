// A folder held open without following a link at its name, so that work inside it lands in that folder even
// when its name is given to another item (a link to elsewhere) meanwhile.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace glimbra::platform {

struct HeldFolder;

class FolderHandle {
 public:
  // The folder at `path` when it is one (a link there is refused) and is the folder of that device and inode.
  // The open goes through file_calls().
  static HeldFolder open(const std::filesystem::path& path, dev_t device, ino_t inode);

  // The folder `folder`, which must lie below `root`, reached from `root` one folder at a time without following
  // a link on the way (`root` itself is followed: the user chose it, link or not). A part of the way that is no
  // folder or a link, or a `folder` that does not lie below `root`, fails as ENOTDIR or ELOOP. Root is opened
  // through file_calls().
  static HeldFolder open_below(const std::filesystem::path& root, const std::filesystem::path& folder);

  // The folder at `path` as it is now, a link there followed: a folder the user chose (the library's folder, link
  // or not). The open goes through file_calls().
  static HeldFolder open_followed(const std::filesystem::path& path);

  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&&) = delete;
  FolderHandle(const FolderHandle&) = delete;
  ~FolderHandle();

  // A path that reaches the held folder itself, whatever name it has now: the kernel's link to the descriptor.
  std::filesystem::path reach() const;

  // The descriptor (O_PATH), for calls made relative to the folder.
  int fd() const { return fd_; }

  dev_t device() const { return device_; }
  ino_t inode() const { return inode_; }

  // Whether `path` names the held folder itself now, not a link or another item.
  bool is_at(const std::filesystem::path& path) const;

 private:
  FolderHandle(int fd, dev_t device, ino_t inode) : fd_(fd), device_(device), inode_(inode) {}
  int fd_;
  dev_t device_;
  ino_t inode_;
};

// A folder held, or the errno that kept it from being held: ENOENT when the folder is gone or another item has
// its name, ELOOP or ENOTDIR for a link or a file on the way, EACCES, EIO, ... as the system gives them.
struct HeldFolder {
  std::optional<FolderHandle> folder;
  std::error_code error;
};

}  // namespace glimbra::platform
