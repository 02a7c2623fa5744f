// Which mount a folder lies on: what tells a volume's folder from the empty folder the volume was mounted on.
#pragma once

#include <optional>
#include <string>

namespace glimbra::platform {

struct FolderVolume {
  std::string resolved;     // the folder's path with links followed
  std::string mount_point;  // where its mount is attached: the folder itself or the nearest folder above it
  bool operator==(const FolderVolume&) const = default;
};

// None when the folder cannot be resolved or looked at. The root of a mount is told by the kernel's mount-root
// attribute, or where that is not given by a change of mount id or device from the folder above, so a bind mount
// of a folder of the same file system counts too.
std::optional<FolderVolume> folder_volume(const std::string& path);

// The root folder of the mount that the open folder `folder` lies on, told as folder_volume tells it, opened with
// O_PATH; -1 with errno set on failure.
int open_mount_root(int folder);

}  // namespace glimbra::platform
