/*
 * Handles the page's commands to start a duplicate check and to read its state. duplicates_check
 * either flags a rerun for a running check, skips a check whose result already matches the
 * libraries, or marks the state running and starts the thread. The progress callback it builds
 * sends the change event on each call. It records one statistics event per check, after the check
 * has finished with a result.
 */
#include "duplicates/duplicates_commands.h"

#include <atomic>
#include <system_error>

#include "base/fatal.h"

namespace glimbra::duplicates {

// Example: 0 gives "0", 5 gives "1-5", 6 gives "6-20", 21 gives "21+".
const char* found_bucket(std::size_t groups) {
  if (groups == 0) return "0";
  if (groups <= 5) return "1-5";
  if (groups <= 20) return "6-20";
  return "21+";
}

std::function<void()> duplicates_progress(const DuplicatesServices& services, bool force) {
  // Shared by every copy of the callback, so at most one statistics event is recorded for this
  // check.
  auto recorded = std::make_shared<std::atomic<bool>>(false);
  return [emit = services.emit, state = services.state, record = services.record_statistics, force, recorded] {
    if (emit) emit(kDuplicatesChangedEvent, nullptr);
    const DuplicatesSnapshot snapshot = duplicate_groups_snapshot(*state);
    if (snapshot.is_checking || !snapshot.has_checked || recorded->exchange(true)) return;
    record_statistics(record,
                      statistics_event("duplicates_checked", {{"trigger", force ? "manual" : "auto"},
                                                              {"found", found_bucket(snapshot.groups.size())}}));
  };
}

CommandResult duplicates_check(const DuplicatesServices& services, LibraryList libraries, bool force) {
  // The first library must be open; later null entries are only dropped.
  if (libraries.empty() || !libraries.front()) return CommandResult::failure("The library is not open.");
  std::erase(libraries, nullptr);

  DuplicatesJob job{std::move(libraries), services.cache, services.state, duplicates_progress(services, force),
                    services.options};
  DuplicatesState& state = *services.state;
  {
    std::lock_guard lock(state.mutex);
    const std::string key = library_set_key(job.libraries);
    if (state.running) {
      // The running thread reads this flag after its pass and runs again if the libraries' key
      // changed.
      state.rerun_requested = true;
      return CommandResult::success(nullptr);
    }
    // Without force, a result already computed for the same key is kept.
    if (!force && state.result_key == key) return CommandResult::success(nullptr);
    state.running = true;
    state.is_checking = true;
  }
  // Called before the thread starts so the page sees isChecking. While checking, it records
  // nothing.
  job.progress();
  try {
    start_duplicates_thread(std::move(job));
  } catch (const std::system_error& error) {
    // A thread that cannot be created ends the process.
    fatal(std::string("duplicates thread: ") + error.what());
  }
  return CommandResult::success(nullptr);
}

CommandResult duplicates_state(DuplicatesState& state) {
  return CommandResult::success(duplicates_snapshot_json(duplicate_groups_snapshot(state)));
}

}  // namespace glimbra::duplicates
