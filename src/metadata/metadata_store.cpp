/*
 * Keeps the capture records and project looks of the metadata file in memory, guarded by `mutex`,
 * and writes them back from a background saver thread; `write_mutex` orders the layout of
 * `file_text` and the writes themselves. Every change goes through note_change, which bumps
 * `generation` and wakes the saver. The saver waits for a quiet period or a longest delay, takes
 * the changes with both locks held, then lays out and writes with only the write lock held.
 * `file_bytes` is an upper-bound estimate of the file size, and make_room keeps it so that a
 * change pushing the file past max_store_bytes is refused before the maps change. A flush or a
 * stop writes at once, and generations tell each writer whether the file already holds what memory
 * holds.
 */
#include "metadata/metadata_store.h"

#include <algorithm>

#include "metadata/record_places.h"
#include "metadata/store_changes.h"
#include "platform/threads.h"

namespace glimbra {

namespace {

using Clock = std::chrono::steady_clock;

// What a save writes, taken from the store with both locks held.
struct PendingSave {
  // The generation the maps had when taken; after a successful write it becomes
  // `written_generation`.
  std::uint64_t generation = 0;
  std::optional<CaptureRecords> all_captures;  // set when every entry must be laid out again
  std::vector<std::pair<std::string, std::optional<CaptureMetadata>>> changed;  // none: the record is gone
  ProjectLooks projects;
};

// The maps are copied, not moved, so they stay in memory. The whole capture map is copied when a
// change touched everything or a layout failed part-way. Otherwise only the marked ids are read,
// as they stand now, so several changes to one id give one entry. Clearing the marks here means a
// later change marks its id again for the next save.
PendingSave take_changes(MetadataStore& store) {
  PendingSave pending;
  pending.generation = store.generation;
  pending.projects = store.projects;
  if (store.all_changed || store.file_text_stale) {
    pending.all_captures = store.captures;
  } else {
    pending.changed.reserve(store.changed_captures.size());
    for (const std::string& id : store.changed_captures) {
      const auto found = store.captures.find(id);
      pending.changed.emplace_back(id, found == store.captures.end() ? std::nullopt : std::optional(found->second));
    }
  }
  store.all_changed = false;
  store.changed_captures.clear();
  return pending;
}

// Brings the file text up to the taken changes. Call with `store.write_mutex` held.
void lay_out_pending(MetadataStore& store, const PendingSave& pending) {
  // `file_text_stale` is set before each step and cleared only after it. An exception thrown
  // inside rebuild, set or erase leaves it set, and the next take_changes then copies every
  // capture for a full rebuild.
  if (pending.all_captures) {
    store.file_text_stale = true;
    store.file_text.rebuild(*pending.all_captures);
    store.file_text_stale = false;
  }
  for (const auto& [id, record] : pending.changed) {
    store.file_text_stale = true;
    if (record) {
      store.file_text.set(id, *record);
    } else {
      store.file_text.erase(id);
    }
    store.file_text_stale = false;
  }
}

// What came of a save: its error, or the size of the file written (none when the file held it already).
struct SaveOutcome {
  std::error_code error;
  std::optional<std::size_t> written_bytes;
};

// Lays out the taken changes and writes the file unless it already holds that generation or a newer one.
// Call with `store.write_mutex` held.
SaveOutcome write_pending(MetadataStore& store, const PendingSave& pending) {
  try {
    lay_out_pending(store, pending);
    // A save taken earlier that a newer one already overtook writes nothing and reports no error.
    // The text is still laid out, so it stays in step with the changes taken.
    if (pending.generation <= store.written_generation.load()) return {};
    // The copy of the file as read is kept once, before the first write replaces it. The flag
    // stays set when keeping it fails, so the next save tries again.
    if (store.copy_before_write) {
      if (auto error = keep_store_copy(store.path, kMetadataStoreName)) return {error, std::nullopt};
      store.copy_before_write = false;
    }
    const std::span<const std::string_view> pieces = store.file_text.pieces(pending.projects);
    if (auto error = write_store_atomically(store.path, pieces)) return {error, std::nullopt};
    // Set only after the write succeeds. The saver thread sees `replaced_copy_left` and removes
    // the replaced copy outside the store lock.
    store.written_generation.store(pending.generation);
    store.replaced_copy_left.store(true);
    return {{}, pieces_size(pieces)};
  } catch (const std::exception&) {
    // A text that failed part-way is laid out afresh by the next save.
    return {std::make_error_code(std::errc::not_enough_memory), std::nullopt};
  }
}

// After a write of the maps as they are now, their size is known exactly. Store mutex held.
void note_written(MetadataStore& store, const PendingSave& pending, const SaveOutcome& outcome) {
  // If a change was made while the write ran, the maps no longer match the bytes written, so the
  // estimate kept by make_room stays as it is. The slack keeps the exact size an upper bound as
  // entries come and go.
  if (outcome.written_bytes && store.generation == pending.generation) {
    store.file_bytes = *outcome.written_bytes + kMetadataFileSlack;
  }
}

// Writes what memory holds that the file does not, now. Store mutex held; waiting for the write lock
// also waits out a write the saver has in flight, and the generations then tell whether that write
// already holds everything in memory.
std::error_code save_now(MetadataStore& store) {
  std::lock_guard write_lock(store.write_mutex);
  // Taken with both locks held, so no change can slip in between the marks being cleared and the
  // generation being recorded.
  const PendingSave pending = take_changes(store);
  const SaveOutcome outcome = write_pending(store, pending);
  if (outcome.error) {
    store.save_error = outcome.error;
    return outcome.error;
  }
  // The file now holds this generation or a newer one, so nothing is left for the saver to
  // schedule.
  store.dirty = false;
  note_written(store, pending, outcome);
  // The saver frees the file this write replaced, so the caller does not wait for it.
  store.change_counter.fetch_add(1);
  store.timing->wake_all(store.change_counter);
  return {};
}

// Puts the maps of a file just read in place. Store mutex held, or the store not shared yet.
void take_loaded(MetadataStore& store, MetadataMaps maps, const StoreLoadNote& note) {
  // `file_bytes` comes from the read and becomes the base that make_room adds to and subtracts
  // from.
  store.captures = std::move(maps.captures);
  store.projects = std::move(maps.projects);
  store.file_bytes = maps.file_bytes;
  store.file_state = note.state;
  // write_pending reads `copy_before_write` under the write lock, so it is set under that lock
  // too.
  std::lock_guard write_lock(store.write_mutex);
  store.copy_before_write = note.copy_before_write;
}

// Moves the entry of `old_id` to `new_id` in one map, replacing the entry there, unless the file has no
// room for it; `carried` tells whether there was an entry to move. Store mutex held.
template <class Map, class EntryBytes>
std::optional<std::string> carry_entry(MetadataStore& store, Map& entries, const std::string& old_id,
                                       const std::string& new_id, EntryBytes entry_bytes, bool& carried) {
  // `carried` is reset first, so it is false on every early return, a refusal included.
  carried = false;
  const auto from = entries.find(old_id);
  if (from == entries.end()) return std::nullopt;
  // When the ids differ and `new_id` already has an entry, that entry is overwritten, so its bytes
  // count as removed as well.
  std::size_t removed = entry_bytes(old_id, from->second);
  if (new_id != old_id) {
    if (const auto to = entries.find(new_id); to != entries.end()) removed += entry_bytes(new_id, to->second);
  }
  if (auto refused = make_room(store, removed, entry_bytes(new_id, from->second))) return refused;
  // Extracting the node before inserting keeps a single entry when both ids are equal, and moves
  // the value instead of copying it.
  auto node = entries.extract(from);
  entries.insert_or_assign(new_id, std::move(node.mapped()));
  carried = true;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> make_room(MetadataStore& store, std::size_t removed, std::size_t added) {
  // The subtraction is floored at zero so an estimate below `removed` cannot wrap around. Only
  // growth is refused: with file_bytes 1000, removed 100, added 150 and a limit of 1020, 900 + 150
  // exceeds the limit and the change is refused. A change that adds no more than it removes goes
  // through even above the limit.
  const std::size_t rest = store.file_bytes > removed ? store.file_bytes - removed : 0;
  if (added > removed && rest + added > max_store_bytes()) {
    return metadata_save_failure_text(std::make_error_code(std::errc::file_too_large));
  }
  store.file_bytes = rest + added;
  return std::nullopt;
}

void note_change(MetadataStore& store) {
  const Clock::time_point now = store.timing->now();
  // `first_unsaved_change` is set only on the step from clean to dirty, so the longest-delay bound
  // counts from the oldest unsaved change, while `last_change` moves with every change.
  if (!store.dirty) store.first_unsaved_change = now;
  store.dirty = true;
  store.last_change = now;
  // The counter bump wakes the saver thread, which waits on this counter in metadata_saver.
  ++store.generation;
  store.change_counter.fetch_add(1);
  store.timing->wake_all(store.change_counter);
}

MetadataStore::MetadataStore(std::filesystem::path path_in, std::shared_ptr<SaverTiming> timing_in)
    : path(std::move(path_in)),
      timing(std::move(timing_in)),
      last_change(timing->now()),
      first_unsaved_change(last_change) {}

MetadataStoreHandle::~MetadataStoreHandle() { release_metadata_saver(*this); }

// Stops and joins this handle's own saver before taking the other's. The moved-from handle is left
// with an empty store pointer and a thread that is not joinable, so its later release does
// nothing.
MetadataStoreHandle& MetadataStoreHandle::operator=(MetadataStoreHandle&& other) noexcept {
  if (this != &other) {
    release_metadata_saver(*this);
    path = std::move(other.path);
    store = std::move(other.store);
    saver = std::move(other.saver);
  }
  return *this;
}

MetadataStoreHandle open_metadata_store(const std::filesystem::path& path, std::shared_ptr<SaverTiming> timing) {
  auto store = std::make_shared<MetadataStore>(path, std::move(timing));
  StoreLoadNote note;
  // A failed read leaves the maps as constructed and records the problem. The saver still starts,
  // but it writes nothing while the problem stands.
  auto loaded = load_metadata_store(path, &note);
  if (auto* maps = std::get_if<MetadataMaps>(&loaded)) {
    take_loaded(*store, std::move(*maps), note);
  } else {
    store->read_problem = std::get<StoreProblem>(loaded);
  }
  MetadataStoreHandle handle;
  handle.path = path;
  handle.store = store;
  // The thread holds its own shared_ptr to the store, so the store lives until the thread ends,
  // even after the handle lets go.
  handle.saver = platform::spawn_named_thread("metadata-save", [store] { metadata_saver(store); });
  return handle;
}

std::optional<std::string> ensure_metadata_loaded(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  // Each call retries the read while a read problem stands. After a late read succeeds,
  // `all_changed` makes the next save lay out every entry, since the file text held none of these
  // records.
  if (!store.read_problem) return std::nullopt;
  StoreLoadNote note;
  auto loaded = load_metadata_store(store.path, &note);
  if (auto* maps = std::get_if<MetadataMaps>(&loaded)) {
    take_loaded(store, std::move(*maps), note);
    store.all_changed = true;
    store.read_problem.reset();
    return std::nullopt;
  }
  store.read_problem = std::get<StoreProblem>(loaded);
  return read_problem_text(kMetadataNoun, *store.read_problem);
}

std::optional<StoreProblem> metadata_read_problem(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  return store.read_problem;
}

std::optional<std::string> metadata_save_problem(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  if (!store.save_error) return std::nullopt;
  return save_problem_text(kMetadataNoun, *store.save_error);
}

void retry_metadata_save(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  // A save is retried only after one failed, and never while the file cannot be read, so an
  // unreadable file is not overwritten.
  if (!store.save_error || store.read_problem) return;
  // save_now stores a new error itself when it fails, so the old one is cleared only on success.
  if (!save_now(store)) store.save_error.reset();
}

GuardedStore metadata_guarded_store(MetadataStore& store) {
  GuardedStore guarded{kMetadataNoun, [&store] { return metadata_read_problem(store); },
                       [&store] {
                         // The retry first tries the read again, then the save, so a store that
                         // was unreadable can be read and written in one step.
                         ensure_metadata_loaded(store);
                         retry_metadata_save(store);
                       }};
  guarded.save_problem = [&store] { return metadata_save_problem(store); };
  guarded.notice = store_file_notice_of(kMetadataNoun, store.mutex, store.file_state);
  return guarded;
}

// A missing id gives a default record rather than an error.
CaptureMetadata metadata_get(MetadataStore& store, const std::string& id) {
  ensure_metadata_loaded(store);
  std::lock_guard lock(store.mutex);
  const auto found = store.captures.find(id);
  return found == store.captures.end() ? CaptureMetadata{} : found->second;
}

CaptureRecords metadata_all_records(MetadataStore& store) {
  ensure_metadata_loaded(store);
  std::lock_guard lock(store.mutex);
  return store.captures;
}

void mark_metadata_changed(MetadataStore& store) {
  store.all_changed = true;
  note_change(store);
}

void mark_capture_changed(MetadataStore& store, const std::string& id) {
  store.changed_captures.insert(id);
  note_change(store);
}

std::optional<std::string> update_capture_metadata(MetadataStore& store, const std::string& id,
                                                   const std::function<void(CaptureMetadata&)>& change) {
  if (auto problem = ensure_metadata_loaded(store)) return problem;
  // Looked up before the store lock is taken. It is used only when the changed record has content
  // and no place of its own.
  std::optional<CapturePlace> place = place_for_record(store, id);
  std::lock_guard lock(store.mutex);
  const auto found = store.captures.find(id);
  const CaptureMetadata current = found == store.captures.end() ? CaptureMetadata{} : found->second;
  CaptureMetadata changed = current;
  change(changed);
  // The comparison comes after normalization, so a change that normalize_tags undoes leaves the
  // maps and the generation untouched.
  changed = normalize_tags(std::move(changed));
  if (changed == current) return std::nullopt;
  if (!changed.place && !is_empty_record(changed)) changed.place = std::move(place);
  // A missing record counts 0 bytes before, and an empty one counts 0 after, because an empty
  // record is removed from the map rather than stored.
  const std::size_t before = found == store.captures.end() ? 0 : capture_entry_bytes(id, current);
  const std::size_t after = is_empty_record(changed) ? 0 : capture_entry_bytes(id, changed);
  // make_room updates `file_bytes` only when it accepts, so a refused change leaves both the
  // estimate and the maps as they were.
  if (auto refused = make_room(store, before, after)) return refused;
  if (is_empty_record(changed)) {
    store.captures.erase(id);
  } else {
    store.captures.insert_or_assign(id, std::move(changed));
  }
  mark_capture_changed(store, id);
  return std::nullopt;
}

MetadataSetOutcome metadata_set_one(MetadataStore& store, const std::string& id, CaptureMetadata record) {
  if (auto problem = ensure_metadata_loaded(store)) return {std::nullopt, std::move(*problem)};
  CaptureMetadata wanted = normalize_tags(std::move(record));
  std::optional<CapturePlace> place = place_for_record(store, id);
  std::lock_guard lock(store.mutex);
  const auto found = store.captures.find(id);
  const bool stored = found != store.captures.end();
  if (stored) {
    // The caller's record cannot set the applied rules, stranded copy or place. A stored record
    // keeps its own, and a new one starts with them empty.
    wanted.appliedRuleIDs = found->second.appliedRuleIDs;
    wanted.strandedCopy = found->second.strandedCopy;
    wanted.place = found->second.place;
  } else {
    wanted.appliedRuleIDs.clear();
    wanted.strandedCopy.clear();
    wanted.place.reset();
  }
  // Nothing changes when the stored record is equal, or when a new record would be empty; the
  // record returned is the one that stands.
  if (stored ? wanted == found->second : is_empty_record(wanted)) return {std::move(wanted), {}};
  if (!wanted.place && !is_empty_record(wanted)) wanted.place = std::move(place);
  const bool remove = is_empty_record(wanted);
  if (auto refused = make_room(store, stored ? capture_entry_bytes(id, found->second) : 0,
                               remove ? 0 : capture_entry_bytes(id, wanted))) {
    return {std::nullopt, std::move(*refused)};
  }
  // `remove` can only be true for a stored record, since an unstored empty one returned above, so
  // `found` is valid to erase here.
  if (remove) {
    store.captures.erase(found);
  } else if (stored) {
    found->second = wanted;
  } else {
    store.captures.emplace(id, wanted);
  }
  mark_capture_changed(store, id);
  return {std::move(wanted), {}};
}

// Each id is added once, in the given order, even if `rule_ids` repeats it. Any problem from the
// update is dropped.
void metadata_add_applied_rules(MetadataStore& store, const std::string& id, const std::vector<std::string>& rule_ids) {
  if (rule_ids.empty()) return;
  update_capture_metadata(store, id, [&](CaptureMetadata& record) {
    for (const std::string& rule_id : rule_ids) {
      auto& applied = record.appliedRuleIDs;
      if (std::find(applied.begin(), applied.end(), rule_id) == applied.end()) applied.push_back(rule_id);
    }
  });
}

void forget_capture_metadata(MetadataStore& store, const std::string& id) {
  // update_capture_metadata removes an empty record, so this erases the entry and counts its bytes
  // as removed.
  update_capture_metadata(store, id, [](CaptureMetadata& record) { record = CaptureMetadata{}; });
}

std::optional<std::string> set_project_appearance(MetadataStore& store, const std::string& project_id,
                                                  const std::optional<ProjectAppearance>& look) {
  if (auto problem = ensure_metadata_loaded(store)) return problem;
  std::lock_guard lock(store.mutex);
  const auto found = store.projects.find(project_id);
  const std::size_t before = found == store.projects.end() ? 0 : project_entry_bytes(project_id, found->second);
  if (!look) {
    if (found == store.projects.end()) return std::nullopt;
    // Removing adds no bytes, so make_room cannot refuse here.
    make_room(store, before, 0);
    store.projects.erase(found);
    note_change(store);
    return std::nullopt;
  }
  ProjectAppearance normalized = normalize_appearance_name(*look);
  // Looks that are equal after normalization count as no change, so there is no generation bump
  // and no save.
  if (found != store.projects.end() && found->second == normalized) return std::nullopt;
  if (auto refused = make_room(store, before, project_entry_bytes(project_id, normalized))) return refused;
  store.projects.insert_or_assign(project_id, std::move(normalized));
  note_change(store);
  return std::nullopt;
}

ProjectLooks project_appearances_snapshot(MetadataStore& store) {
  ensure_metadata_loaded(store);
  std::lock_guard lock(store.mutex);
  return store.projects;
}

std::optional<std::string> carry_capture_metadata(MetadataStore& store, const std::string& old_id,
                                                  const std::string& new_id, const std::optional<CapturePlace>& place,
                                                  RecordCarry& carry) {
  carry = RecordCarry::none;
  if (auto problem = ensure_metadata_loaded(store)) return problem;
  std::lock_guard lock(store.mutex);
  // With equal ids there is no other record to guard, so `to` stays at the end.
  const auto to = new_id == old_id ? store.captures.end() : store.captures.find(new_id);
  // A record at `new_id` with content of its own is never overwritten; only a bare one gives way.
  if (to != store.captures.end() && !is_bare_record(to->second)) {
    carry = RecordCarry::new_id_owns;
    return std::nullopt;
  }
  const auto from = store.captures.find(old_id);
  if (from == store.captures.end()) return std::nullopt;
  CaptureMetadata record = from->second;
  if (place) record.place = place;
  // With equal ids only the place can change. The record stays where it is, and `carry` stays
  // none.
  if (new_id == old_id) {
    if (record == from->second) return std::nullopt;
    if (auto refused =
            make_room(store, capture_entry_bytes(old_id, from->second), capture_entry_bytes(new_id, record))) {
      return refused;
    }
    from->second = std::move(record);
    mark_capture_changed(store, new_id);
    return std::nullopt;
  }
  std::size_t removed = capture_entry_bytes(old_id, from->second);
  if (to != store.captures.end()) removed += capture_entry_bytes(new_id, to->second);
  if (auto refused = make_room(store, removed, capture_entry_bytes(new_id, record))) return refused;
  store.captures.erase(from);
  store.captures.insert_or_assign(new_id, std::move(record));
  // Both ids are marked so the next save erases the old entry and sets the new one.
  // mark_capture_changed adds a single generation bump.
  store.changed_captures.insert(old_id);
  mark_capture_changed(store, new_id);
  carry = RecordCarry::carried;
  return std::nullopt;
}

std::uint64_t metadata_generation(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  return store.generation;
}

std::optional<std::string> carry_project_appearance(MetadataStore& store, const std::string& old_id,
                                                    const std::string& new_id) {
  if (auto problem = ensure_metadata_loaded(store)) return problem;
  std::lock_guard lock(store.mutex);
  bool carried = false;
  if (auto refused = carry_entry(store, store.projects, old_id, new_id, project_entry_bytes, carried)) return refused;
  if (carried) note_change(store);
  return std::nullopt;
}

std::error_code flush_metadata_if_dirty(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  // Nothing is written while the file cannot be read. Otherwise save_now writes only when memory
  // is ahead of `written_generation`.
  if (store.read_problem) return {};
  return save_now(store);
}

void stop_metadata_saver(MetadataStore& store) {
  // The flush runs before `stop` is set, so this thread writes the last changes and the saver has
  // nothing left to write when it wakes.
  flush_metadata_if_dirty(store);
  std::lock_guard lock(store.mutex);
  store.stop = true;
  store.change_counter.fetch_add(1);
  store.timing->wake_all(store.change_counter);
}

void release_metadata_saver(MetadataStoreHandle& handle) {
  if (handle.store) stop_metadata_saver(*handle.store);
  // Joined after the stop, so the thread has left metadata_saver before the store pointer is
  // dropped.
  if (handle.saver.joinable()) handle.saver.join();
  handle.store.reset();
}

void metadata_saver(const std::shared_ptr<MetadataStore>& shared) {
  MetadataStore& store = *shared;
  std::unique_lock lock(store.mutex);
  // Lay out the file text of the loaded records now, while the page is still starting, so that later
  // saves only lay out what changed and copy nothing big under the store lock.
  {
    // The write lock is taken while the store lock is held, as everywhere else. The layout then
    // runs with only the write lock, so callers changing the maps are not held up by it.
    std::unique_lock write_lock(store.write_mutex);
    const PendingSave pending = take_changes(store);
    lock.unlock();
    try {
      lay_out_pending(store, pending);
    } catch (const std::exception&) {
      // The text stays marked stale; the first save lays it out again.
    }
    write_lock.unlock();
    lock.lock();
  }
  for (;;) {
    // Checked on every wake before `stop`, so a copy left by the final flush is still removed
    // before the thread ends.
    if (store.replaced_copy_left.exchange(false)) {
      lock.unlock();
      remove_replaced_store_copy(store.path);
      lock.lock();
      continue;
    }
    if (store.stop) return;
    std::optional<std::chrono::milliseconds> timeout;
    // While the file cannot be read, changes are dropped from the schedule instead of being
    // written.
    if (store.dirty && store.read_problem) {
      store.dirty = false;
    } else if (store.dirty) {
      const Clock::time_point now = store.timing->now();
      // Both spans are floored at zero in case the clock reads earlier than a stored time.
      const auto quiet = std::max(Clock::duration::zero(), now - store.last_change);
      const auto waited = std::max(Clock::duration::zero(), now - store.first_unsaved_change);
      if (quiet >= kMetadataQuietPeriod || waited >= kMetadataLongestDelay) {
        // Only a flush takes the write lock too, and it holds the store lock first: this never waits.
        std::unique_lock write_lock(store.write_mutex);
        const PendingSave pending = take_changes(store);
        // Cleared before the store lock is dropped, so a change made during the write sets it
        // again and schedules another save.
        store.dirty = false;
        lock.unlock();
        const SaveOutcome outcome = write_pending(store, pending);
        write_lock.unlock();
        lock.lock();
        // An error is kept only when memory is still ahead of the file. If a flush wrote
        // everything in the meantime, the failed save leaves nothing to retry.
        if (outcome.error && store.generation > store.written_generation.load()) {
          // The next attempt comes a quiet period later, not at once because the first change waited long.
          store.dirty = true;
          store.last_change = store.first_unsaved_change = store.timing->now();
          store.save_error = outcome.error;
        }
        if (!outcome.error) note_written(store, pending, outcome);
        continue;
      }
      // The wait ends when the nearer of the two bounds is due. For example, with a quiet period
      // of 500 ms and a longest delay of 5 s, 200 ms quiet and 4.9 s waited give min(300, 100) =
      // 100 ms. The value is rounded up so the next check does not come early.
      timeout = std::chrono::ceil<std::chrono::milliseconds>(
          std::min(kMetadataQuietPeriod - quiet, kMetadataLongestDelay - waited));
    }
    // `seen` is read before the store lock is dropped, so any change counted afterwards leaves the
    // counter different from `seen`.
    const std::uint32_t seen = store.change_counter.load();
    lock.unlock();
    store.timing->wait(store.change_counter, seen, timeout);
    lock.lock();
  }
}

}  // namespace glimbra
