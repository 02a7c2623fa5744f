// Volumes mounted on folders for one test: a fresh tmpfs, a bind of another folder (the same file system, so the
// same device), or an exFAT volume through FUSE. Mounting needs root (CAP_SYS_ADMIN); a test skips where it is
// refused.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace glimbra::testing {

class ScopedMounts {
 public:
  ScopedMounts() = default;
  // Detaches what is still mounted, newest first, so the test's folder can go.
  ~ScopedMounts();
  ScopedMounts(const ScopedMounts&) = delete;
  ScopedMounts& operator=(const ScopedMounts&) = delete;

  // 0, or the errno of a refused mount.
  int tmpfs(const std::filesystem::path& target);
  int bind(const std::filesystem::path& source, const std::filesystem::path& target);
  // A fresh RAM volume that the desktop counts as one of the user's own, with a Trash of its own (ramfs: a tmpfs
  // counts as the system's, as does a bind mount of a folder).
  int ramfs(const std::filesystem::path& target);
  // A fresh exFAT volume through FUSE (exfat-fuse) in an image file made at `image`, on a loop device that goes with
  // the mount: a case-insensitive volume without the no-replace rename and without hard links, as a memory card or a
  // USB stick is. Empty, or why it could not be made or mounted (the tools missing, no loop device or FUSE).
  std::string exfat(const std::filesystem::path& image, const std::filesystem::path& target);
  // One of the two kinds of mount point the tests go through: a bind of `source` when `bind`, else a fresh tmpfs.
  int tmpfs_or_bind(bool bind, const std::filesystem::path& source, const std::filesystem::path& target);
  // Detaches the newest mount on `target` (lazily: a scan or watcher holding it open does not stop it); false on a
  // failure.
  bool unmount(const std::filesystem::path& target);

 private:
  std::vector<std::filesystem::path> mounted_;
};

}  // namespace glimbra::testing
