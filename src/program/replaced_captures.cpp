#include "program/replaced_captures.h"

#include "collections/memberships.h"
#include "metadata/record_places.h"
#include "program/app_state.h"
#include "program/capture_lookup.h"

namespace glimbra {

namespace {

// Carries what the changes still ask for; true when something moved. A failure leaves them all waiting. An old id a
// library lists now did not go, whatever took the path it had.
bool carry_or_wait(AppState& state, std::vector<IdChange> changes) {
  std::erase_if(changes, [&](const IdChange& change) { return find_listed_capture(state, change.old_id).has_value(); });
  MetadataStore& metadata = *state.metadata_store.store;
  const Carry carry = rekey_captures(metadata, *state.collections_store, changes);
  flush_metadata_if_dirty(metadata);
  PendingCarries& pending = state.pending_carries;
  std::lock_guard lock(pending.mutex);
  if (carry.failure) {
    // Carried again later by the same rule, which skips what has gone already.
    for (IdChange& change : changes) pending.changes.push_back(std::move(change));
    pending.failure = carry.failure;
  }
  return carry.carried > 0;
}

// Carries each replaced capture's record and memberships to its new id by the one rule (rekey_captures: together or
// not at all, never onto a new id's own records), unless a library lists the old id again, and writes the records at
// once: after a restart nothing tells which file took whose place. A carry that cannot be saved waits in the state's
// pending carries. The page is told (records-changed) when something was carried.
void carry_replaced_records(AppHandle& app, AppState& state, const std::vector<library::ReplacedCapture>& replaced) {
  std::vector<IdChange> changes;
  changes.reserve(replaced.size());
  for (const library::ReplacedCapture& one : replaced) changes.push_back({one.old_id, one.new_id, std::nullopt});
  {
    std::lock_guard lock(state.pending_carries.mutex);
    state.pending_carries.app = &app;
  }
  if (carry_or_wait(state, std::move(changes))) app.emit("records-changed", nullptr);
}

}  // namespace

void follow_left_captures(AppHandle& app, AppState& state, const library::LeftCaptures& left) {
  if (!left.replaced.empty()) carry_replaced_records(app, state, left.replaced);
  std::vector<std::string> gone;
  for (const std::string& id : left.gone) {
    if (!find_listed_capture(state, id)) gone.push_back(id);
  }
  MetadataStore& metadata = *state.metadata_store.store;
  if (forget_capture_places(metadata, gone)) flush_metadata_if_dirty(metadata);
}

GuardedStore pending_carries_guarded_store(AppState& state) {
  PendingCarries& pending = state.pending_carries;
  GuardedStore guarded{kCollectionsNoun, [] { return std::optional<StoreProblem>(); },
                       [&state, &pending] {
                         std::vector<IdChange> changes;
                         AppHandle* app = nullptr;
                         {
                           std::lock_guard lock(pending.mutex);
                           changes = std::exchange(pending.changes, {});
                           pending.failure.reset();
                           app = pending.app;
                         }
                         if (!changes.empty() && carry_or_wait(state, std::move(changes)) && app != nullptr) {
                           app->emit("records-changed", nullptr);
                         }
                       }};
  guarded.save_problem = [&pending] {
    std::lock_guard lock(pending.mutex);
    return pending.failure;
  };
  return guarded;
}

}  // namespace glimbra
