// The capture ids already reported as indexed, per source, so that the statistics count each new capture once.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "library/library.h"
#include "program/library_hooks.h"

namespace glimbra {

enum class CaptureSource { library, screenshots };

// "library" or "screenshots", as the statistics event names the source.
std::string_view capture_source_name(CaptureSource source);

struct CapturesIndexedSeen {
  std::mutex mutex;
  std::map<CaptureSource, std::unordered_set<std::string>> ids;
};

// Forgets what was reported for the source, so its next snapshot only sets the new starting point.
void forget_captures_indexed(CapturesIndexedSeen& seen, CaptureSource source);

// While statistics are available: the first snapshot of a source only becomes its known set; later ones
// record captures_indexed with the number of ids no source has reported yet (0 records nothing).
void track_captures_indexed(CapturesIndexedSeen& seen, const LibraryHooks& hooks, CaptureSource source,
                            const library::LibrarySnapshot& snapshot);

}  // namespace glimbra
