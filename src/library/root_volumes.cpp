/*
 * Keeps, for one run, the volume each library folder was confirmed on, and reports a folder as
 * missing when it now lies on another volume. Both closures of volume_memory_of_this_run share one
 * map, keyed by path_match_key and guarded by a mutex. confirm stores the folder's current volume,
 * and on_its_volume and status_of compare against that record. A folder with no record counts as
 * on its volume.
 */
#include "library/root_volumes.h"

#include <map>
#include <memory>
#include <mutex>

#include "library/watcher.h"

namespace glimbra::library {

namespace {

using platform::FolderVolume;

// Whether folder `above` is a folder that holds `below`, both resolved.
bool lies_above(const std::string& above, const std::string& below) {
  if (above == below) return false;
  // The root holds every other resolved path, and the trailing-slash check below would fail for
  // it.
  if (above == "/") return true;
  return below.size() > above.size() && below.compare(0, above.size(), above) == 0 && below[above.size()] == '/';
}

bool is_volume_root(const FolderVolume& volume) { return volume.mount_point == volume.resolved; }

bool still_on_its_volume(const FolderVolume& before, const FolderVolume& now) {
  // When the folder now resolves to another path, its volumes are not compared and it counts as in
  // place.
  if (now.resolved != before.resolved) return true;
  // A mount point now below the old one means a volume was mounted inside the path, for example /
  // before and /media/x now.
  if (lies_above(now.mount_point, before.mount_point)) return false;
  // A serial of 0 counts as unknown and never makes the volumes differ.
  const bool other_volume = before.serial != 0 && now.serial != 0 && before.serial != now.serial;
  // A changed serial counts only when the folder was, and still is, its volume's root.
  return !(is_volume_root(before) && is_volume_root(now) && other_volume);
}

}  // namespace

VolumeMemory volume_memory_of_this_run() {
  struct Kept {
    std::mutex mutex;
    std::map<std::string, FolderVolume> by_key;  // by path_match_key
  };
  auto kept = std::make_shared<Kept>();
  return VolumeMemory{[kept](const std::string& folder) -> std::optional<FolderVolume> {
                        std::lock_guard lock(kept->mutex);
                        const auto found = kept->by_key.find(path_match_key(folder));
                        if (found == kept->by_key.end()) return std::nullopt;
                        return found->second;
                      },
                      [kept](const std::string& folder, const FolderVolume& volume) {
                        std::lock_guard lock(kept->mutex);
                        kept->by_key.insert_or_assign(path_match_key(folder), volume);
                      }};
}

bool RootVolumes::on_its_volume(const std::string& folder) {
  const std::optional<FolderVolume> before = memory_.recall(folder);
  if (!before) return true;
  const std::optional<FolderVolume> now = read_(folder);
  return now && still_on_its_volume(*before, *now);
}

bool RootVolumes::confirm(const std::string& folder) {
  const std::optional<FolderVolume> now = read_(folder);
  const std::optional<FolderVolume> before = memory_.recall(folder);
  // An unreadable folder confirms only when nothing was remembered for it.
  if (!now) return !before;
  if (before && !still_on_its_volume(*before, *now)) return false;
  // Writes to memory only when the reading differs from the record.
  if (before != now) memory_.remember(folder, *now);
  return true;
}

platform::FolderStatus RootVolumes::status_of(const std::string& folder,
                                              const std::function<platform::FolderStatus(const std::string&)>& probe) {
  const platform::FolderStatus status = probe(folder);
  if (status == platform::FolderStatus::available && !on_its_volume(folder)) return platform::FolderStatus::missing;
  return status;
}

}  // namespace glimbra::library
