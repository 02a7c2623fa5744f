// The file this program runs from, as the kernel names it.
#pragma once

#include <filesystem>
#include <optional>

namespace glimbra::platform {

// The path of the running executable; after the file was renamed over it still names the folder it ran from
// (with " (deleted)" appended to the file name).
std::optional<std::filesystem::path> own_executable();

}  // namespace glimbra::platform
