// Files kept online only by a cloud provider (their contents not on the disk): Linux has no such files.
#pragma once

#include "platform/dir_listing.h"
#include "platform/regular_file.h"

namespace glimbra::platform {

// Always false here; the library and the duplicate check take them through their options, so tests can stand in
// a provider's placeholders.
inline bool is_online_only(const DirectoryEntry&) { return false; }
inline bool is_online_only_file(const FileStatus&) { return false; }

}  // namespace glimbra::platform
