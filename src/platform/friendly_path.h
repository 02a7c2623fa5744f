// The display form of a folder path: inside the home folder, the part below it joined with " / ".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace glimbra::platform {

// With the home folder /home/ana: /home/ana/Pictures/Screenshots gives "Pictures / Screenshots"; the home
// folder itself, a path outside it, or no existing home folder gives the path's text unchanged.
std::string friendly_path_text(const std::filesystem::path& path);

// The same against a given home folder.
std::string friendly_path_text(const std::filesystem::path& path, const std::optional<std::filesystem::path>& home);

}  // namespace glimbra::platform
