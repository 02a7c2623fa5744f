// The test that keeps the Glimbra folder and the Screenshots folder apart: is one inside the other?
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace glimbra::platform {

// The lower-cased components of a folder's path after following links and resolving "." and ".." (as far
// as the path exists), "/" first for an absolute path. A path that cannot be resolved is used as given.
std::vector<std::string> path_components_key(const std::filesystem::path& path);

// True when a and b are the same folder or one lies inside the other: by their component keys; for folders that
// exist, by file identity along their paths; or by where each lies within its file system as the mount table tells,
// which sees a folder bound somewhere else (a bind mount of a folder inside the other, a mount inside either). An
// empty path overlaps nothing. Reads the mount table once a call when the first two tests find the folders apart.
bool folders_overlap(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace glimbra::platform
