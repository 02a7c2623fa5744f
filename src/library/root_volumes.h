// The mount each library folder was on when the program first looked at it: a folder still there whose volume is
// no longer mounted is the empty folder the volume was mounted on (or one beneath it), not the library.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/folder_volume.h"

namespace glimbra::library {

using FolderVolumeReader = std::function<std::optional<platform::FolderVolume>(const std::string& folder)>;

class RootVolumes {
 public:
  explicit RootVolumes(FolderVolumeReader read = platform::folder_volume) : read_(std::move(read)) {}

  // Whether a folder found available is still on its volume: the first look remembers its mount. Not when the same
  // folder now lies on a mount attached further up, as it does once the volume it lay on is unmounted. A volume
  // mounted again where it was (a new device number, the same mount point), one mounted over the folder, and a
  // path that now leads to another folder (a link pointed elsewhere) are taken as they are now. A folder that
  // cannot be looked at is on its volume only when nothing was remembered for it.
  bool on_its_volume(const std::string& folder);

  // A folder the user chose again is taken as it is now.
  void forget(const std::string& folder);

 private:
  const FolderVolumeReader read_;
  std::mutex mutex_;
  std::unordered_map<std::string, platform::FolderVolume> seen_;  // by path_match_key
};

}  // namespace glimbra::library
