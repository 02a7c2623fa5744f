// The library's folder probe in the form the settings and launch commands take it.
#pragma once

#include <filesystem>

#include "platform/dir_listing.h"
#include "settings/folder_choice.h"

namespace glimbra {

ProbedFolder probe_with_library(const std::filesystem::path& folder);

// The probe's status as the folder commands tell it apart.
ProbedFolder probed_folder_of(platform::FolderStatus status);

}  // namespace glimbra
