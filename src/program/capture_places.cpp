#include "program/capture_places.h"

#include "collections/collections_store.h"
#include "collections/memberships.h"
#include "index/capture_id.h"
#include "metadata/record_places.h"
#include "program/app_state.h"
#include "program/capture_lookup.h"

namespace glimbra {

namespace {

// False when the collections could not be read, so nothing was done.
bool bring_in_step(AppState& state, const std::string& root, const library::LibrarySnapshot& snapshot) {
  const auto where = [&](const std::string& id) -> std::optional<CapturePlace> {
    const index::Capture* capture = library::capture_index_lookup(&snapshot, id);
    if (capture == nullptr) return std::nullopt;
    return capture_place(root, index::capture_path_bytes(*capture));
  };
  // A record that holds only a place is kept for a membership; with the collections unread (not loaded yet, or a
  // file that cannot be read) no member is known, and such records must not be taken for strays and dropped.
  if (ensure_collections_loaded(*state.collections_store)) return false;
  std::unordered_set<std::string> placed = collection_member_ids(*state.collections_store);
  // A name of a file with several names that has its path's id keeps a place too: at the next start that tells it
  // from a name the file got while the program was closed, which the file's id may then go to.
  if (snapshot.identity == library::IdentityForm::file_id) {
    for (const index::Capture& capture : snapshot.captures) {
      if (index::is_path_hash_id(capture.id)) placed.insert(capture.id);
    }
  }
  keep_capture_places(*state.metadata_store.store, where, placed);
  return true;
}

}  // namespace

void keep_places_in_step(AppState& state, const std::string& root, const library::SnapshotPtr& snapshot,
                         PlacesInStep& in_step) {
  if (!snapshot) return;
  MetadataStore& metadata = *state.metadata_store.store;
  std::lock_guard lock(in_step.mutex);
  if (in_step.snapshot == snapshot && in_step.generation == metadata_generation(metadata)) return;
  // Left undone, it is tried again at the next pass, once the collections may be read.
  if (!bring_in_step(state, root, *snapshot)) return;
  in_step.snapshot = snapshot;
  in_step.generation = metadata_generation(metadata);
}

void keep_all_places_in_step(AppState& state) {
  for (const auto& handle : {managed_library(state), screenshots_library(state)}) {
    if (!handle) continue;
    if (const auto snapshot = library::current_index_snapshot(handle->library())) {
      bring_in_step(state, handle->library().root(), *snapshot);
    }
  }
}

std::optional<CapturePlace> listed_place(AppState& state, const std::string& id) {
  const std::optional<ListedCapture> listed = find_listed_capture(state, id);
  if (!listed) return std::nullopt;
  return capture_place(listed->root, index::capture_path_bytes(*listed->capture));
}

library::EarlierIds earlier_capture_ids(AppState& state, const std::string& root) {
  PlacedIds placed = capture_ids_by_place(*state.metadata_store.store, root);
  return library::EarlierIds{std::move(placed.by_path), std::move(placed.elsewhere)};
}

std::function<library::EarlierIds()> earlier_capture_ids_for(AppState& state, std::string root) {
  return [weak = state.weak_from_this(), root = std::move(root)] {
    const auto alive = weak.lock();
    return alive ? earlier_capture_ids(*alive, root) : library::EarlierIds{};
  };
}

}  // namespace glimbra
