/*
 * Reads shared parts of the application state under their locks and gathers the stores' status for
 * the page. guarded_stores wraps each store's callbacks so that each callback holds a shared
 * reference to its store. stores_status appends the settings file's and the move journal's notes
 * after the stores' own texts. file_work_in_progress combines the file-work counter with the rules
 * run lock. save_before_exit brings the places in step and flushes metadata and analytics.
 */
#include "program/app_state.h"

#include <algorithm>
#include <cstdio>

#include "fileops/move_journal.h"
#include "platform/os_error.h"
#include "program/capture_places.h"
#include "settings/settings_file.h"

namespace glimbra {

std::shared_ptr<library::LibraryHandle> managed_library(AppState& state) {
  // The lock is held only to copy the pointer. The caller gets its own reference, so the library
  // stays alive even if the slot is replaced meanwhile.
  std::lock_guard lock(state.library_mutex);
  return state.library_slot;
}

namespace {

// The poller outlives whatever set it up, so each store's calls keep the store alive.
GuardedStore holding(GuardedStore store, const std::shared_ptr<const void>& owner) {
  // Each callback captures `owner` by value, which keeps the store alive as long as the callback
  // exists. The optional callbacks are wrapped only when set, so an empty one stays empty and
  // callers can still test it.
  store.problem = [problem = std::move(store.problem), owner] { return problem(); };
  store.retry = [retry = std::move(store.retry), owner] { retry(); };
  if (store.save_problem) store.save_problem = [text = std::move(store.save_problem), owner] { return text(); };
  if (store.notice) store.notice = [text = std::move(store.notice), owner] { return text(); };
  return store;
}

}  // namespace

std::vector<GuardedStore> guarded_stores(AppState& state) {
  return {holding(metadata_guarded_store(*state.metadata_store.store), state.metadata_store.store),
          holding(collections_guarded_store(*state.collections_store), state.collections_store),
          holding(rules::rules_guarded_store(*state.rules_store), state.rules_store),
          pending_carries_guarded_store(state)};
}

Json stores_status(AppState& state) {
  Json texts = stores_status_texts(guarded_stores(state));
  if (const auto path = settings_file_path()) {
    if (auto notice = settings_set_aside_notice(*path)) texts.push_back(std::move(*notice));
  }
  if (state.move_journal_set_aside) texts.push_back(fileops::move_journal_set_aside_text());
  if (state.move_journal_unfinished) texts.push_back(fileops::move_journal_unfinished_text());
  // The journal problem is added only when no earlier text is identical, so the page does not show
  // the same failure twice.
  if (const auto& problem = state.move_journal_problem;
      problem && std::find(texts.begin(), texts.end(), *problem) == texts.end()) {
    texts.push_back(*problem);
  }
  return texts;
}

bool file_work_in_progress(AppState& state) {
  if (state.file_work_count.load() != 0) return true;
  // With try_to_lock, a lock held by a rules run fails at once and reports work in progress.
  // Otherwise the lock is taken and released on return.
  std::unique_lock lock(state.rules_run_lock, std::try_to_lock);
  return !lock.owns_lock();
}

void save_before_exit(AppState& state) {
  // Places are brought in step before the flush so that the flush writes them.
  if (state.metadata_store.store) {
    // A record made since the last scan learns where its capture lies before the program closes.
    keep_all_places_in_step(state);
    // A failed flush is only reported on stderr, and the exit goes on.
    if (const std::error_code error = flush_metadata_if_dirty(*state.metadata_store.store)) {
      std::fprintf(stderr, "glimbra-pro: could not save %s (your favorites, tags, notes and Project looks): %s\n",
                   state.metadata_store.path.c_str(), platform::os_error_text(error).c_str());
    }
  }
  if (state.analytics) analytics::save_analytics_queue(*state.analytics);
}

}  // namespace glimbra
