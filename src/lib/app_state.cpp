/*
 * Reaches the application's shared state and the objects it guards. Each accessor copies shared
 * pointers under the matching lock, so callers keep their objects alive if the slot changes.
 */
#include "lib/app_state.h"

namespace glimbra {

// Ends the process when AppState was never registered.
AppState& app_state(AppHandle& app) { return *app.managed().state<AppState>(); }

std::shared_ptr<library::LibraryHandle> managed_library(AppState& state) {
  std::lock_guard lock(state.library_mutex);
  return state.library_slot;
}

std::vector<GuardedStore> guarded_stores(const AppState& state) {
  std::shared_ptr<MetadataStore> metadata = state.metadata_store.store;
  std::shared_ptr<CollectionsStore> collections = state.collections_store;
  // Each function captures its store's pointer by value, so it works after state goes away.
  return {
      GuardedStore{kMetadataNoun, [metadata] { return metadata_read_problem(*metadata); },
                   [metadata] { ensure_metadata_loaded(*metadata); }},
      GuardedStore{kCollectionsNoun, [collections] { return collections_read_problem(*collections); },
                   [collections] { ensure_collections_loaded(*collections); }},
  };
}

bool file_work_in_progress(AppState& state) {
  if (state.file_work_count.load() != 0) return true;
  // The lock is held only for this probe; failing to take it means a rules run holds it.
  std::unique_lock lock(state.rules_run_lock, std::try_to_lock);
  return !lock.owns_lock();
}

void save_before_exit(AppState& state) {
  if (state.metadata_store.store) flush_metadata_if_dirty(*state.metadata_store.store);
}

}  // namespace glimbra
