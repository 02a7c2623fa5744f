#include "platform/folder_overlap.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/mount_table.h"
#include "platform/path_text.h"
#include "text/unicode_case.h"

namespace glimbra::platform {

namespace {

namespace fs = std::filesystem;

fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error || result.empty() ? path : result;
}

std::vector<std::string> components_of(const fs::path& path) {
  std::vector<std::string> key;
  const std::string text = path_to_string_lossy(path);
  if (text.starts_with('/')) key.emplace_back("/");
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) key.push_back(unicode::to_lower_words(std::string_view(text).substr(start, end - start)));
    start = end + 1;
  }
  return key;
}

bool starts_with(const std::vector<std::string>& key, const std::vector<std::string>& prefix) {
  return key.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), key.begin());
}

bool keys_overlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return false;
  return a.size() <= b.size() ? starts_with(b, a) : starts_with(a, b);
}

bool same_file(const struct stat& x, const struct stat& y) { return x.st_dev == y.st_dev && x.st_ino == y.st_ino; }

// True when `outer` exists and is `inner` or one of the folders that hold it.
bool holds_by_identity(const fs::path& outer, const fs::path& inner) {
  struct stat outer_stat {};
  if (::stat(outer.c_str(), &outer_stat) != 0 || !S_ISDIR(outer_stat.st_mode)) return false;
  fs::path current = inner;
  while (!current.empty()) {
    struct stat current_stat {};
    if (::stat(current.c_str(), &current_stat) == 0 && same_file(outer_stat, current_stat)) return true;
    fs::path parent = current.parent_path();
    if (parent == current) break;
    current = std::move(parent);
  }
  return false;
}

// A mount of the table, by the component keys of the folder it shows and of where it shows it.
struct MountKeys {
  uint64_t id = 0;
  dev_t file_system = 0;
  std::vector<std::string> root;
  std::vector<std::string> mount_point;
};

std::vector<MountKeys> mount_keys() {
  std::vector<MountKeys> keys;
  for (const Mount& mount : read_mount_table()) {
    keys.push_back({mount.id, mount.file_system, components_of(mount.root), components_of(mount.mount_point)});
  }
  return keys;
}

// Where a folder lies within its file system, whichever mount it is reached through.
struct Place {
  dev_t file_system = 0;
  std::vector<std::string> key;
};

// The place of the folder at `resolved` (its key `key`), from the mount its deepest existing folder is on: that
// mount's root, then the rest of the path below where it is mounted.
std::optional<Place> place_of(const fs::path& resolved, const std::vector<std::string>& key,
                              const std::vector<MountKeys>& mounts) {
  fs::path existing = resolved;
  struct statx existing_statx {};
  while (::statx(AT_FDCWD, existing.c_str(), 0, STATX_MNT_ID, &existing_statx) != 0) {
    fs::path parent = existing.parent_path();
    if (parent.empty() || parent == existing) return std::nullopt;
    existing = std::move(parent);
  }
  if ((existing_statx.stx_mask & STATX_MNT_ID) == 0) return std::nullopt;
  const auto mount = std::find_if(mounts.begin(), mounts.end(),
                                  [&](const MountKeys& one) { return one.id == existing_statx.stx_mnt_id; });
  if (mount == mounts.end() || !starts_with(key, mount->mount_point)) return std::nullopt;
  Place place{mount->file_system, mount->root};
  place.key.insert(place.key.end(), key.begin() + static_cast<std::ptrdiff_t>(mount->mount_point.size()), key.end());
  return place;
}

// True when a mount at or below `outer` (a key) shows a folder of inner's file system that holds inner or lies
// inside it: a folder is then in both, however each of them is reached.
bool shares_a_mount_inside(const std::vector<std::string>& outer, const Place& inner,
                           const std::vector<MountKeys>& mounts) {
  return std::any_of(mounts.begin(), mounts.end(), [&](const MountKeys& mount) {
    return mount.file_system == inner.file_system && starts_with(mount.mount_point, outer) &&
           keys_overlap(mount.root, inner.key);
  });
}

// By the folders' places within their file systems: a bind mount shows a folder of a file system somewhere else, so
// two folders whose paths and parents are apart may still be one, or one inside the other.
bool overlap_by_place(const fs::path& a, const std::vector<std::string>& a_key, const fs::path& b,
                      const std::vector<std::string>& b_key) {
  const std::vector<MountKeys> mounts = mount_keys();
  const std::optional<Place> a_place = place_of(a, a_key, mounts);
  const std::optional<Place> b_place = place_of(b, b_key, mounts);
  if (a_place && b_place && a_place->file_system == b_place->file_system && keys_overlap(a_place->key, b_place->key))
    return true;
  return (b_place && shares_a_mount_inside(a_key, *b_place, mounts)) ||
         (a_place && shares_a_mount_inside(b_key, *a_place, mounts));
}

}  // namespace

std::vector<std::string> path_components_key(const fs::path& path) {
  if (path.empty()) return {};
  return components_of(resolved(path));
}

bool folders_overlap(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  const fs::path ra = resolved(a);
  const fs::path rb = resolved(b);
  const std::vector<std::string> a_key = components_of(ra);
  const std::vector<std::string> b_key = components_of(rb);
  if (keys_overlap(a_key, b_key)) return true;
  if (holds_by_identity(ra, rb) || holds_by_identity(rb, ra)) return true;
  return overlap_by_place(ra, a_key, rb, b_key);
}

}  // namespace glimbra::platform
