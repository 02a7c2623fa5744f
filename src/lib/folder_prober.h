// The library's folder probe in the form the settings and launch commands take it.
#pragma once

#include <filesystem>

#include "settings/folder_choice.h"

namespace glimbra {

ProbedFolder probe_with_library(const std::filesystem::path& folder);

}  // namespace glimbra
