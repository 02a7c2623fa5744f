// Which mount a folder lies on: what tells a volume's folder from the empty folder the volume was mounted on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glimbra::platform {

struct FolderVolume {
  std::string resolved;     // the folder's path with links followed
  std::string mount_point;  // where its mount is attached: the folder itself or the nearest folder above it
  uint64_t serial = 0;      // the volume's serial as capture ids carry it (file_ids.h); 0 where it has none
  bool operator==(const FolderVolume&) const = default;
};

// None when the folder cannot be resolved or looked at. The root of a mount is told by is_mount_root
// (mount_root.h), climbing the resolved path.
std::optional<FolderVolume> folder_volume(const std::string& path);

// The root folder of the mount that the open folder `folder` lies on, told by the same test, climbing by
// descriptors; opened with O_PATH; -1 with errno set on failure.
int open_mount_root(int folder);

}  // namespace glimbra::platform
