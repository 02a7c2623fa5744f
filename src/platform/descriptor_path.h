// Reaching an open file or folder by a path whatever its name is now, and the name the kernel gives it now: both
// through the kernel's link to the descriptor under /proc.
#pragma once

#include <filesystem>

namespace glimbra::platform {

// A path that reaches what `fd` has open itself (for a folder, a path to work inside it): a rename or a link put at
// its old name meanwhile changes nothing.
std::filesystem::path descriptor_path(int fd);

// Where what `fd` has open lies now, as the kernel names it; empty when it cannot tell (no /proc, or no path in
// any folder).
std::filesystem::path current_path_of(int fd);

}  // namespace glimbra::platform
