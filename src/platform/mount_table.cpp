/*
 * Reads /proc/self/mountinfo through libmount into Mount values, and finds the mount an open
 * descriptor is reached through by matching its statx mount id against that table. Each lookup
 * rereads the whole table.
 */
#include "platform/mount_table.h"

#include <fcntl.h>
#include <libmount.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace glimbra::platform {

namespace {

// Deleters that release the libmount table and iterator on every return path.
struct TableUnref {
  void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterFree {
  void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

}  // namespace

std::vector<Mount> read_mount_table() {
  std::vector<Mount> mounts;
  const std::unique_ptr<libmnt_table, TableUnref> table(mnt_new_table_from_file("/proc/self/mountinfo"));
  const std::unique_ptr<libmnt_iter, IterFree> iter(mnt_new_iter(MNT_ITER_FORWARD));
  if (!table || !iter) return mounts;
  libmnt_fs* entry = nullptr;
  while (mnt_table_next_fs(table.get(), iter.get(), &entry) == 0) {
    const char* root = mnt_fs_get_root(entry);
    const char* mount_point = mnt_fs_get_target(entry);
    const int id = mnt_fs_get_id(entry);
    // An entry without a root, a target or a valid id is skipped, not the whole read given up.
    if (root == nullptr || mount_point == nullptr || id < 0) continue;
    mounts.push_back(Mount{static_cast<uint64_t>(id), mnt_fs_get_devno(entry), root, mount_point});
  }
  return mounts;
}

std::optional<Mount> mount_holding(int fd) {
  struct statx info {};
  // An empty path with AT_EMPTY_PATH asks about fd itself; a kernel that gives no mount id leaves
  // nothing to match.
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0 || (info.stx_mask & STATX_MNT_ID) == 0) {
    return std::nullopt;
  }
  const std::vector<Mount> mounts = read_mount_table();
  const auto found =
      std::find_if(mounts.begin(), mounts.end(), [&](const Mount& mount) { return mount.id == info.stx_mnt_id; });
  if (found == mounts.end()) return std::nullopt;
  return *found;
}

}  // namespace glimbra::platform
