#include "program/app_state.h"

namespace glimbra {

AppState& app_state(AppHandle& app) { return *app.managed().state<AppState>(); }

std::shared_ptr<library::LibraryHandle> managed_library(AppState& state) {
  std::lock_guard lock(state.library_mutex);
  return state.library_slot;
}

namespace {

// The poller outlives whatever set it up, so each store's calls keep the store alive.
GuardedStore holding(GuardedStore store, std::shared_ptr<const void> owner) {
  store.problem = [problem = std::move(store.problem), owner] { return problem(); };
  store.retry = [retry = std::move(store.retry), owner] { retry(); };
  return store;
}

}  // namespace

std::vector<GuardedStore> guarded_stores(const AppState& state) {
  return {holding(metadata_guarded_store(*state.metadata_store.store), state.metadata_store.store),
          holding(collections_guarded_store(*state.collections_store), state.collections_store),
          holding(rules::rules_guarded_store(*state.rules_store), state.rules_store)};
}

bool file_work_in_progress(AppState& state) {
  if (state.file_work_count.load() != 0) return true;
  std::unique_lock lock(state.rules_run_lock, std::try_to_lock);
  return !lock.owns_lock();
}

void save_before_exit(AppState& state) {
  if (state.metadata_store.store) flush_metadata_if_dirty(*state.metadata_store.store);
  if (state.analytics) analytics::save_analytics_queue(*state.analytics);
}

}  // namespace glimbra
