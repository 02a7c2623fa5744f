/*
 * Keeps, per source, the ids of the last snapshot seen and counts the new ones against the sets of
 * all sources, then records one statistics event carrying that count. A source's first snapshot,
 * or its first after a forget, only sets its known set.
 */
#include "program/captures_indexed.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "analytics/events.h"

namespace glimbra {

std::string_view capture_source_name(CaptureSource source) {
  return analytics::value_name(source == CaptureSource::library ? analytics::IndexedSource::Library
                                                                : analytics::IndexedSource::Screenshots);
}

void forget_captures_indexed(CapturesIndexedSeen& seen, CaptureSource source) {
  std::lock_guard lock(seen.mutex);
  // With the entry gone, the next snapshot is treated as the source's first.
  seen.ids.erase(source);
}

void track_captures_indexed(CapturesIndexedSeen& seen, const LibraryHooks& hooks, CaptureSource source,
                            const library::LibrarySnapshot& snapshot) {
  if (!hooks.statistics_available) return;
  std::unordered_set<std::string> current;
  current.reserve(snapshot.captures.size());
  // The set is built before taking the lock, keeping the locked section short.
  for (const index::Capture& capture : snapshot.captures) current.insert(capture.id);

  std::optional<uint64_t> added;
  {
    std::lock_guard lock(seen.mutex);
    auto own = seen.ids.find(source);
    // With no entry yet, `added` stays empty and nothing is recorded.
    if (own != seen.ids.end()) {
      uint64_t count = 0;
      for (const std::string& id : current) {
        bool known = false;
        // An id in any source's set, this source's previous set included, is not counted. With a
        // previous set of {a,b}, another source holding {c} and a current snapshot of {a,c,d}, the
        // count is 1.
        for (const auto& [other, ids] : seen.ids) {
          if (ids.contains(id)) {
            known = true;
            break;
          }
        }
        if (!known) ++count;
      }
      added = count;
    }
    // Replaced, not merged, so an id that drops out and returns later counts again.
    seen.ids[source] = std::move(current);
  }
  if (!added || *added == 0) return;
  // Counts above the uint32 range are clamped to its maximum.
  const uint32_t count = *added > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                       : static_cast<uint32_t>(*added);
  record_statistics(hooks.record_statistics,
                    statistics_event("captures_indexed", Json{{"source", capture_source_name(source)}}), count);
}

}  // namespace glimbra
