// The in-memory capture records and project looks, kept in step with library-metadata.json by the
// "metadata-save" thread, which writes 600 ms after the last change, and at the latest 3 s after the first
// change it has not written.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "metadata/metadata_file.h"
#include "metadata/metadata_file_text.h"
#include "metadata/saver_timing.h"
#include "stores/store_recovery.h"

namespace glimbra {

inline constexpr std::chrono::milliseconds kMetadataQuietPeriod{600};
// Changes that never pause for the quiet period (a note typed without a stop) are written this long after the
// first of them at the latest, so a crash loses no more than that.
inline constexpr std::chrono::milliseconds kMetadataLongestDelay{3000};

// Where the program's libraries list a capture now, as a place below its library's folder; none when none lists it.
using CaptureWhere = std::function<std::optional<CapturePlace>(const std::string& id)>;

// Shared by the handle in the application state and the saver thread.
struct MetadataStore {
  MetadataStore(std::filesystem::path path, std::shared_ptr<SaverTiming> timing);

  const std::filesystem::path path;
  const std::shared_ptr<SaverTiming> timing;

  std::mutex mutex;  // guards the fields up to `changed_captures`
  std::chrono::steady_clock::time_point last_change;
  std::chrono::steady_clock::time_point first_unsaved_change;  // meaningful while `dirty`
  CaptureRecords captures;                                     // never holds the empty record; tags always normalised
  ProjectLooks projects;                                       // icon and colour always in their sets
  bool dirty = false;
  bool stop = false;
  std::optional<StoreProblem> read_problem;  // while set, both maps are empty and nothing is written
  // The error of the last failed write; kept until a retry (retry_metadata_save) finds memory on disk.
  std::optional<std::error_code> save_error;
  StoreFileState file_state = StoreFileState::Whole;  // what the user is told of the file read
  // At least the size of the file text of the maps; no change takes it past max_store_bytes().
  std::size_t file_bytes = 0;
  std::uint64_t generation = 0;  // raised by every change
  // Which capture records changed since the file text last took them; everything when `all_changed`.
  bool all_changed = false;
  std::unordered_set<std::string> changed_captures;
  // Where captures lie now (set_capture_where), so that a record made for a capture holds its place from its first
  // save; none until the program tells. Guarded by `mutex`, and called without it.
  std::shared_ptr<const CaptureWhere> where;

  // Raised (wrapping) by every change and by the stop request; the saver waits on it.
  std::atomic<std::uint32_t> change_counter{0};

  // Held by every write of the file, taken after `mutex` when both are held. Changes are taken from the
  // maps with both locks held and written before the write lock is let go, so writes happen one at a
  // time in the order of the changes; `written_generation` (the newest generation on disk) spares a
  // write that another one has already made.
  std::mutex write_mutex;
  std::atomic<std::uint64_t> written_generation{0};
  // A write left the file it replaced under a second name for the saver to free (see
  // write_store_atomically); set from the start, since a process that ended early may have left one.
  std::atomic<bool> replaced_copy_left{true};
  MetadataFileText file_text;   // guarded by write_mutex
  bool file_text_stale = true;  // guarded by write_mutex: the text must be laid out from all records
  // Guarded by write_mutex: the file read held entries that were left out (or could not be set aside), so a
  // copy of it is kept aside before the first write replaces it.
  bool copy_before_write = false;
};

// The metadata part of the application state: the store and its "metadata-save" thread. Releasing it
// flushes unsaved changes and ends the saver.
struct MetadataStoreHandle {
  std::filesystem::path path;
  std::shared_ptr<MetadataStore> store;
  std::thread saver;

  MetadataStoreHandle() = default;
  MetadataStoreHandle(MetadataStoreHandle&&) noexcept = default;
  // Releases the store this handle held first.
  MetadataStoreHandle& operator=(MetadataStoreHandle&& other) noexcept;
  ~MetadataStoreHandle();
};

// Reads the file into a new store (a read problem leaves it empty and unreadable) and starts
// "metadata-save". Throws std::system_error when the thread cannot be created.
MetadataStoreHandle open_metadata_store(const std::filesystem::path& path,
                                        std::shared_ptr<SaverTiming> timing = system_saver_timing());

// Success (empty) or the read-problem text; reads the file again only while it could not be read.
std::optional<std::string> ensure_metadata_loaded(MetadataStore& store);

// The current read problem, without reading the file; none while the store is readable.
std::optional<StoreProblem> metadata_read_problem(MetadataStore& store);

// The save-problem text while saves fail and memory holds what the file does not; none otherwise.
std::optional<std::string> metadata_save_problem(MetadataStore& store);

// After failed saves, writes what memory holds now; clears the save problem once the file holds it.
void retry_metadata_save(MetadataStore& store);

// The store as the stores-recovered poller and stores_status see it: its read problem, its save problem
// and the notice of a file that was not read whole. The store must outlive the result.
GuardedStore metadata_guarded_store(MetadataStore& store);

// A copy of the capture's record, or the empty record (also while the store cannot be read).
CaptureMetadata metadata_get(MetadataStore& store, const std::string& id);

// A copy of every capture record (none while the store cannot be read).
CaptureRecords metadata_all_records(MetadataStore& store);

// Changes one capture's record in place; an unchanged result marks nothing, an empty one removes it.
// Fails with the read-problem text, or with the save-failure text when the file would grow too large.
std::optional<std::string> update_capture_metadata(MetadataStore& store, const std::string& id,
                                                   const std::function<void(CaptureMetadata&)>& change);

// Marks the store changed and wakes the saver. Call with `store.mutex` held, after changing a map; the
// next save lays out every record again.
void mark_metadata_changed(MetadataStore& store);

// The same after changing (or removing) one capture's record: only that entry is laid out again.
void mark_capture_changed(MetadataStore& store, const std::string& id);

struct MetadataSetOutcome {
  std::optional<CaptureMetadata> stored;  // the record as stored, normalised
  std::string error;                      // why nothing was stored: read problem, or a file too large
};

// Stores the page's record for the capture, keeping the stored appliedRuleIDs, strandedCopy and place.
MetadataSetOutcome metadata_set_one(MetadataStore& store, const std::string& id, CaptureMetadata record);

// Appends the rule ids the record does not hold yet; does nothing while the store cannot be read.
void metadata_add_applied_rules(MetadataStore& store, const std::string& id, const std::vector<std::string>& rule_ids);

// Removes the capture's record; does nothing while the store cannot be read.
void forget_capture_metadata(MetadataStore& store, const std::string& id);

// Stores the look normalised, or removes the project's look when none is given.
std::optional<std::string> set_project_appearance(MetadataStore& store, const std::string& project_id,
                                                  const std::optional<ProjectAppearance>& look);

ProjectLooks project_appearances_snapshot(MetadataStore& store);

// What a carry did with the record of the old id.
enum class RecordCarry : std::uint8_t {
  none,         // the old id has no record, or the ids are equal (only the place was set)
  carried,      // the record lies under the new id now
  new_id_owns,  // the new id holds a record of its own, which stays as it is; so does the old id's
};

// Moves the record of `old_id` to `new_id`, which may hold a record with nothing but a place, and gives it `place`
// when one is given; with equal ids only the place is set. This is where a carry asks whether the new id holds a
// record of its own (is_bare_record, under the store's lock): then nothing moves, whether the old id has a record
// or not, for a carry never writes over another capture's record. `carry` tells what happened. Fails, changing
// nothing, with the read-problem text, or the save-failure text when the file would grow too large.
std::optional<std::string> carry_capture_metadata(MetadataStore& store, const std::string& old_id,
                                                  const std::string& new_id, const std::optional<CapturePlace>& place,
                                                  RecordCarry& carry);

// Raised by every change of the records; tells a reader whether anything changed since it last looked.
std::uint64_t metadata_generation(MetadataStore& store);

// The same for a project look, when renaming a project changes its id.
std::optional<std::string> carry_project_appearance(MetadataStore& store, const std::string& old_id,
                                                    const std::string& new_id);

// Writes the file now when memory holds changes that are not on disk and the store is readable. The error
// of the write (also kept as the save problem), empty when the file holds what memory holds.
std::error_code flush_metadata_if_dirty(MetadataStore& store);

// Flushes, then asks the saver to end; does not wait for it.
void stop_metadata_saver(MetadataStore& store);

// Stops the saver and waits for its thread to end; the handle is empty afterwards.
void release_metadata_saver(MetadataStoreHandle& handle);

// The body of the "metadata-save" thread.
void metadata_saver(const std::shared_ptr<MetadataStore>& store);

}  // namespace glimbra
