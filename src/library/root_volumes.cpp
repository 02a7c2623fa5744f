#include "library/root_volumes.h"

#include "library/watcher.h"

namespace glimbra::library {

namespace {

// Whether folder `above` is a folder that holds `below`, both resolved.
bool lies_above(const std::string& above, const std::string& below) {
  if (above == below) return false;
  if (above == "/") return true;
  return below.size() > above.size() && below.compare(0, above.size(), above) == 0 && below[above.size()] == '/';
}

}  // namespace

bool RootVolumes::on_its_volume(const std::string& folder) {
  const std::optional<platform::FolderVolume> now = read_(folder);
  const std::string key = path_match_key(folder);
  std::lock_guard lock(mutex_);
  const auto seen = seen_.find(key);
  if (!now) return seen == seen_.end();
  if (seen == seen_.end()) {
    seen_.emplace(key, *now);
    return true;
  }
  const platform::FolderVolume& before = seen->second;
  if (now->resolved == before.resolved && lies_above(now->mount_point, before.mount_point)) return false;
  seen->second = *now;
  return true;
}

void RootVolumes::forget(const std::string& folder) {
  std::lock_guard lock(mutex_);
  seen_.erase(path_match_key(folder));
}

}  // namespace glimbra::library
