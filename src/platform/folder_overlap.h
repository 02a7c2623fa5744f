// The test that keeps the Glimbra folder and the Screenshots folder apart: is one inside the other?
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace glimbra::platform {

// The lower-cased components of a folder's path after following links and resolving "." and ".." (as far
// as the path exists), "/" first for an absolute path. A path that cannot be resolved is used as given.
std::vector<std::string> path_components_key(const std::filesystem::path& path);

// True when a and b are the same folder or one lies inside the other, by their component keys or, for
// folders that exist, by file identity (which also sees through bind mounts). An empty path overlaps nothing.
bool folders_overlap(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace glimbra::platform
