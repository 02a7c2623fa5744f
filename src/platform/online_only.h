// Files kept online only by a cloud provider (their contents not on the disk): Linux has no such files.
#pragma once

#include "platform/dir_listing.h"

namespace glimbra::platform {

// Always false here; the library takes it through its options, so tests can stand in a provider's placeholders.
inline bool is_online_only(const DirectoryEntry&) { return false; }

}  // namespace glimbra::platform
