/*
 * Treats the application's stores as one group: guarded_stores lists them in a fixed order for
 * recovery and status. stores_status starts from those stores' texts and adds notices for the
 * settings file and the move journal. save_before_exit brings record places in step before
 * flushing metadata, then saves the statistics queue.
 */
#include "program/state_stores.h"

#include <cstdio>

#include "fileops/move_journal.h"
#include "platform/os_error.h"
#include "program/capture_places.h"
#include "program/replaced_captures.h"
#include "settings/settings_file.h"

namespace glimbra {

std::vector<GuardedStore> guarded_stores(AppState& state) {
  return {metadata_guarded_store(*state.metadata_store.store), collections_guarded_store(*state.collections_store),
          rules::rules_guarded_store(*state.rules_store), pending_carries_guarded_store(state)};
}

Json stores_status(AppState& state) {
  Json texts = stores_status_texts(guarded_stores(state));
  if (const auto path = settings_file_path()) {
    if (auto notice = settings_set_aside_notice(*path)) texts.push_back(std::move(*notice));
  }
  // The journal notices follow the settings notice, set aside before unfinished.
  if (state.move_journal_set_aside) texts.push_back(fileops::move_journal_set_aside_text());
  if (state.move_journal_unfinished) texts.push_back(fileops::move_journal_unfinished_text());
  say_once(texts, state.move_journal_problem);
  return texts;
}

void save_before_exit(AppState& state) {
  if (state.metadata_store.store) {
    // A record made since the last scan learns where its capture lies before the program closes.
    keep_all_places_in_step(state);
    // Only dirty metadata is written. A failure is only printed to stderr, and the statistics
    // queue is still saved after it.
    if (const std::error_code error = flush_metadata_if_dirty(*state.metadata_store.store)) {
      std::fprintf(stderr, "glimbra-pro: could not save %s (your favorites, tags, notes and Project looks): %s\n",
                   state.metadata_store.path.c_str(), platform::os_error_text(error).c_str());
    }
  }
  if (state.analytics) analytics::save_analytics_queue(*state.analytics);
}

}  // namespace glimbra
