// Whether a folder is the root of a mount: the one test behind every place that tells a volume's folder from the
// folder it was mounted on (the climbs of folder_volume.h, a listing's entries, the watcher's sub-folders).
#pragma once

#include <sys/stat.h>

namespace glimbra::platform {

// What statx must be asked for, of the folder and of the folder above it, for is_mount_root to tell.
inline constexpr unsigned kMountRootStatxMask = STATX_TYPE | STATX_INO | STATX_MNT_ID;

// Whether `here` is the root of its mount, given the folder above it (for a root folder, itself): the kernel's
// mount-root attribute where it is given, else a change of mount id or, failing both, of device from the folder
// above, so a bind mount of a folder of the same file system counts too.
bool is_mount_root(const struct statx& here, const struct statx& above);

}  // namespace glimbra::platform
