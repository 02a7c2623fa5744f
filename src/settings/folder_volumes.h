// The volumes the chosen folders lay on, as settings.json keeps them across runs: what a start while a volume is
// unmounted compares the folder left behind with.
#pragma once

#include <optional>
#include <string>

#include "platform/folder_volume.h"

namespace glimbra {

// What settings.json remembers for `folder` when it is the Glimbra folder or the Screenshots folder, by the same
// text; none otherwise, also when the settings cannot be read.
std::optional<platform::FolderVolume> remembered_folder_volume(const std::string& folder);

// Keeps `volume` as the volume of `folder` when the settings still name it as one of the two folders; nothing
// otherwise. A failed write is left for the next pass to try again.
void remember_folder_volume(const std::string& folder, const platform::FolderVolume& volume);

}  // namespace glimbra
