/*
 * Tells a mount root from two statx results: the kernel's own attribute first, then the mount ids,
 * then the devices.
 */
#include "platform/mount_root.h"

#include <sys/sysmacros.h>

#include <cstdint>

namespace glimbra::platform {

namespace {

uint64_t device_of(const struct statx& sx) { return makedev(sx.stx_dev_major, sx.stx_dev_minor); }

// Zero means unknown: the id counts only when statx put STATX_MNT_ID in stx_mask.
uint64_t mount_id_of(const struct statx& sx) { return (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : 0; }

}  // namespace

bool is_mount_root(const struct statx& here, const struct statx& above) {
  if ((here.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (here.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  if (mount_id_of(here) != 0 && mount_id_of(above) != 0) return mount_id_of(here) != mount_id_of(above);
  return device_of(here) != device_of(above);
}

}  // namespace glimbra::platform
