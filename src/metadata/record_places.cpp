/*
 * Keeps each capture record's place (a folder and a path below it) in step with where the
 * libraries list captures. set_capture_where installs the lookup, and place_for_record and
 * place_captures use it to give records their first place. keep_capture_places follows one
 * library's whole listing, forget_capture_places drops the places of captures that are gone for
 * good, and capture_ids_by_place answers a library's first pass. Every change of a record goes
 * through make_room under the store mutex, and each call ends with at most one note_change.
 */
#include "metadata/record_places.h"

#include "metadata/store_changes.h"

namespace glimbra {

void set_capture_where(MetadataStore& store, CaptureWhere where) {
  std::lock_guard lock(store.mutex);
  // An empty function is stored as null, so place_for_record finds no lookup; the shared pointer
  // lets a caller copy it under the lock and call it after letting the lock go.
  store.where = where ? std::make_shared<const CaptureWhere>(std::move(where)) : nullptr;
}

std::optional<CapturePlace> place_for_record(MetadataStore& store, const std::string& id) {
  std::shared_ptr<const CaptureWhere> where;
  {
    std::lock_guard lock(store.mutex);
    const auto found = store.captures.find(id);
    // A record that already has a place keeps it; the lookup only supplies first places.
    if (found != store.captures.end() && found->second.place) return std::nullopt;
    where = store.where;
  }
  return where ? (*where)(id) : std::nullopt;
}

void place_captures(MetadataStore& store, const std::vector<std::string>& ids) {
  // The lookups run without the lock, and the places are applied under it afterwards, so a record
  // may gain a place in between; hence the second check below.
  if (ensure_metadata_loaded(store)) return;
  // The pointers point into `ids`, which outlives this call.
  std::vector<std::pair<const std::string*, CapturePlace>> places;
  for (const std::string& id : ids) {
    if (auto place = place_for_record(store, id)) places.emplace_back(&id, std::move(*place));
  }
  std::lock_guard lock(store.mutex);
  bool changed = false;
  for (auto& [id, place] : places) {
    const auto found = store.captures.find(*id);
    if (found != store.captures.end() && found->second.place) continue;
    CaptureMetadata placed = found == store.captures.end() ? CaptureMetadata{} : found->second;
    placed.place = std::move(place);
    // The old entry's size (0 for a new record) is weighed against the placed one; a refused place
    // is skipped, and the other captures still get theirs.
    if (make_room(store, found == store.captures.end() ? 0 : capture_entry_bytes(*id, found->second),
                  capture_entry_bytes(*id, placed))) {
      continue;
    }
    store.captures.insert_or_assign(*id, std::move(placed));
    store.changed_captures.insert(*id);
    changed = true;
  }
  if (changed) note_change(store);
}

void keep_capture_places(MetadataStore& store, const CaptureWhere& where,
                         const std::unordered_set<std::string>& placed) {
  if (ensure_metadata_loaded(store)) return;
  std::lock_guard lock(store.mutex);
  bool changed = false;
  const auto note = [&](const std::string& id) {
    store.changed_captures.insert(id);
    changed = true;
  };
  // erase returns the next entry, so the iterator is advanced only where nothing was erased.
  for (auto entry = store.captures.begin(); entry != store.captures.end();) {
    const std::string& id = entry->first;
    CaptureMetadata& record = entry->second;
    // A bare record whose capture is not in `placed` goes, even when the library still lists the
    // capture.
    if (is_bare_record(record) && !placed.contains(id)) {
      make_room(store, capture_entry_bytes(id, record), 0);
      note(id);
      entry = store.captures.erase(entry);
      continue;
    }
    // When the library does not list the capture, the stored place stays; only a new, different
    // place replaces it, and a refused one leaves the record as it was.
    if (std::optional<CapturePlace> now = where(id); now && now != record.place) {
      CaptureMetadata placed = record;
      placed.place = std::move(now);
      if (!make_room(store, capture_entry_bytes(id, record), capture_entry_bytes(id, placed))) {
        record = std::move(placed);
        note(id);
      }
    }
    ++entry;
  }
  // Members of `placed` without a record get one that holds only their place, if the library lists
  // them.
  for (const std::string& id : placed) {
    if (store.captures.contains(id)) continue;
    std::optional<CapturePlace> now = where(id);
    if (!now) continue;
    CaptureMetadata placed;
    placed.place = std::move(now);
    if (make_room(store, 0, capture_entry_bytes(id, placed))) continue;
    store.captures.emplace(id, std::move(placed));
    note(id);
  }
  // One wake of the saver for the whole pass, however many places changed.
  if (changed) note_change(store);
}

PlacedIds capture_ids_by_place(MetadataStore& store, std::string_view root) {
  const std::string_view folder = place_folder(root);
  PlacedIds placed;
  // While the store cannot be read, nothing is placed.
  if (ensure_metadata_loaded(store)) return placed;
  std::unordered_set<std::string> claimed_twice;
  {
    std::lock_guard lock(store.mutex);
    for (const auto& [id, record] : store.captures) {
      if (!record.place) continue;
      if (record.place->folder != folder) {
        placed.elsewhere.emplace(id, record.place->folder + "/" + record.place->path);
      } else if (!placed.by_path.try_emplace(record.place->path, id).second) {
        claimed_twice.insert(record.place->path);
      }
    }
  }
  // Two records that claim one place tell nothing about which capture was there.
  for (const std::string& path : claimed_twice) placed.by_path.erase(path);
  return placed;
}

bool forget_capture_places(MetadataStore& store, const std::vector<std::string>& ids) {
  // An empty list or an unreadable store returns false and touches nothing.
  if (ids.empty() || ensure_metadata_loaded(store)) return false;
  std::lock_guard lock(store.mutex);
  bool changed = false;
  for (const std::string& id : ids) {
    const auto found = store.captures.find(id);
    if (found == store.captures.end() || !found->second.place) continue;
    CaptureMetadata placeless = found->second;
    placeless.place.reset();
    // A record left with nothing but its dropped place is erased rather than kept empty.
    const bool goes = is_empty_record(placeless);
    make_room(store, capture_entry_bytes(id, found->second), goes ? 0 : capture_entry_bytes(id, placeless));
    if (goes) {
      store.captures.erase(found);
    } else {
      found->second = std::move(placeless);
    }
    store.changed_captures.insert(id);
    changed = true;
  }
  if (changed) note_change(store);
  return changed;
}

}  // namespace glimbra
