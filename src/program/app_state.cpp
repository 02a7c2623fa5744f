#include "program/app_state.h"

namespace glimbra {

std::shared_ptr<library::LibraryHandle> managed_library(AppState& state) {
  std::lock_guard lock(state.library_mutex);
  return state.library_slot;
}

bool file_work_in_progress(AppState& state) {
  if (state.file_work_count.load() != 0) return true;
  std::unique_lock lock(state.rules_run_lock, std::try_to_lock);
  return !lock.owns_lock();
}

}  // namespace glimbra
