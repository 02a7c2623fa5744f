// The mount each library folder was on when a pass last read it: a folder still there whose volume is no longer
// mounted is the empty folder the volume was mounted on (or one beneath it), not the library.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/dir_listing.h"
#include "platform/folder_volume.h"

namespace glimbra::library {

using FolderVolumeReader = std::function<std::optional<platform::FolderVolume>(const std::string& folder)>;

// Where what was learnt of each folder's volume is kept: for this run, or (the program's) across runs.
struct VolumeMemory {
  std::function<std::optional<platform::FolderVolume>(const std::string& folder)> recall;
  std::function<void(const std::string& folder, const platform::FolderVolume& volume)> remember;
};

// A memory that lasts as long as this run.
VolumeMemory volume_memory_of_this_run();

class RootVolumes {
 public:
  explicit RootVolumes(VolumeMemory memory = volume_memory_of_this_run(),
                       FolderVolumeReader read = platform::folder_volume)
      : memory_(std::move(memory)), read_(std::move(read)) {}

  // Whether a folder is still on the volume it was remembered on. Not when the same folder now lies on a mount
  // attached further up, as it does once the volume it lay on is unmounted; nor when it was a volume's own root and
  // is now the root of another volume (told by their serials). A volume mounted again where it was (a new device
  // number, the same mount point), one mounted over the folder, and a path that now leads to another folder (a
  // link pointed elsewhere) are taken as they are now. A folder that cannot be looked at is on its volume only
  // when nothing was remembered for it, and so is every folder while nothing is. Remembers nothing itself.
  bool on_its_volume(const std::string& folder);

  // As on_its_volume, for a folder a pass has just read; when it is on its volume, what it lies on now is
  // remembered for later looks.
  bool confirm(const std::string& folder);

  // The probe's status of a folder the program is asked to use, missing when it is available only as the empty
  // folder an unmounted volume left behind.
  platform::FolderStatus status_of(const std::string& folder,
                                   const std::function<platform::FolderStatus(const std::string&)>& probe);

 private:
  const VolumeMemory memory_;
  const FolderVolumeReader read_;
};

}  // namespace glimbra::library
