// A path's text as JSON and replies carry it: the raw bytes read as UTF-8, malformed bytes as U+FFFD.
#pragma once

#include <filesystem>
#include <string>

namespace glimbra::platform {

std::string path_to_string_lossy(const std::filesystem::path& path);

}  // namespace glimbra::platform
