// The mounts this process sees, as the kernel lists them: which folder of which file system each one shows, and
// where, so a folder reached through a bind mount can be told by its place within its file system.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace glimbra::platform {

struct Mount {
  // The mount's id, as statx gives it for STATX_MNT_ID.
  uint64_t id = 0;
  // The file system's device, the same for every mount of it (bind mounts and btrfs subvolumes included).
  dev_t file_system = 0;
  // The folder of the file system the mount shows: "/" for its own root, the folder for a bind mount, the
  // subvolume's path for a btrfs subvolume mounted by itself.
  std::filesystem::path root;
  std::filesystem::path mount_point;
};

// The table as /proc/self/mountinfo holds it, oldest mount first; empty when it cannot be read.
std::vector<Mount> read_mount_table();

// The mount through which the open file or folder `fd` is reached; none when the kernel or the table cannot tell.
std::optional<Mount> mount_holding(int fd);

}  // namespace glimbra::platform
