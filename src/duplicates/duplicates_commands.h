// The page's duplicates commands: ask for a check, read the last result; and the `duplicates-changed` event
// that tells the page when to read again.
#pragma once

#include <functional>
#include <memory>

#include "duplicates/check.h"
#include "feature_events/feature_events.h"
#include "ipc/host.h"

namespace glimbra::duplicates {

// What the commands work with, shared with the checks they start.
struct DuplicatesServices {
  std::shared_ptr<HashCache> cache;
  std::shared_ptr<DuplicatesState> state;
  EventEmitter emit;
  StatisticsRecorder record_statistics;
  CheckOptions options;
};

inline constexpr const char* kDuplicatesChangedEvent = "duplicates-changed";

// The progress callback of one check started with `force`: emits `duplicates-changed`, and once the check
// has ended with a result stored records duplicates_checked, at most once.
std::function<void()> duplicates_progress(const DuplicatesServices& services, bool force);

// Starts a check over `libraries` (the Glimbra folder's first; a null first library means none is open) on
// the "duplicates" thread, unless one runs (then it only asks it for another pass) or, without `force`,
// the stored result is of these libraries as they are now. Null, or "The library is not open.".
CommandResult duplicates_check(const DuplicatesServices& services, LibraryList libraries, bool force);

// The stored groups, flags and counters.
CommandResult duplicates_state(DuplicatesState& state);

// The count bucket of duplicates_checked's `found`: "0", "1-5", "6-20" or "21+".
const char* found_bucket(std::size_t groups);

}  // namespace glimbra::duplicates
