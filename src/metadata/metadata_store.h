// The in-memory capture records and project looks, kept in step with library-metadata.json by the
// "metadata-save" thread, which writes 600 ms after the last change.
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
#include <thread>
#include <vector>

#include "metadata/metadata_file.h"
#include "metadata/saver_timing.h"

namespace glimbra {

inline constexpr std::chrono::milliseconds kMetadataQuietPeriod{600};

// Shared by the handle in the application state and the saver thread.
struct MetadataStore {
  MetadataStore(std::filesystem::path path, std::shared_ptr<SaverTiming> timing);

  const std::filesystem::path path;
  const std::shared_ptr<SaverTiming> timing;

  std::mutex mutex;  // guards the fields up to `generation`
  std::chrono::steady_clock::time_point last_change;
  CaptureRecords captures;  // never holds the empty record; tags always normalised
  ProjectLooks projects;    // icon and colour always in their sets
  bool dirty = false;
  bool stop = false;
  std::optional<StoreProblem> read_problem;  // while set, both maps are empty and nothing is written
  std::uint64_t generation = 0;              // raised by every change

  // Raised (wrapping) by every change and by the stop request; the saver waits on it.
  std::atomic<std::uint32_t> change_counter{0};

  // Held by every write of the file, taken after `mutex` when both are held. With `written_generation`
  // (the newest generation on disk) it keeps the saver and a flush from writing together and keeps an
  // older copy from landing after a newer one.
  std::mutex write_mutex;
  std::atomic<std::uint64_t> written_generation{0};
};

// The metadata part of the application state: the store and its "metadata-save" thread. Releasing it
// flushes unsaved changes and ends the saver.
struct MetadataStoreHandle {
  std::filesystem::path path;
  std::shared_ptr<MetadataStore> store;
  std::thread saver;

  MetadataStoreHandle() = default;
  MetadataStoreHandle(MetadataStoreHandle&&) noexcept = default;
  MetadataStoreHandle& operator=(MetadataStoreHandle&&) = delete;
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

// A copy of the capture's record, or the empty record (also while the store cannot be read).
CaptureMetadata metadata_get(MetadataStore& store, const std::string& id);

// A copy of every capture record (none while the store cannot be read).
CaptureRecords metadata_all_records(MetadataStore& store);

// Changes one capture's record in place; an unchanged result marks nothing, an empty one removes it.
std::optional<std::string> update_capture_metadata(MetadataStore& store, const std::string& id,
                                                   const std::function<void(CaptureMetadata&)>& change);

// Marks the store changed and wakes the saver. Call with `store.mutex` held.
void mark_metadata_changed(MetadataStore& store);

struct MetadataSetOutcome {
  std::optional<CaptureMetadata> stored;  // the record as stored, normalised
  std::string error;                      // the read-problem text when nothing was stored
};

// Stores the page's record for the capture, keeping the stored appliedRuleIDs and strandedCopy.
MetadataSetOutcome metadata_set_one(MetadataStore& store, const std::string& id, CaptureMetadata record);

// Appends the rule ids the record does not hold yet; does nothing while the store cannot be read.
void metadata_add_applied_rules(MetadataStore& store, const std::string& id, const std::vector<std::string>& rule_ids);

// Removes the capture's record; does nothing while the store cannot be read.
void forget_capture_metadata(MetadataStore& store, const std::string& id);

// Stores the look normalised, or removes the project's look when none is given.
std::optional<std::string> set_project_appearance(MetadataStore& store, const std::string& project_id,
                                                  const std::optional<ProjectAppearance>& look);

ProjectLooks project_appearances_snapshot(MetadataStore& store);

// Moves the record of `old_id` to `new_id`, replacing what `new_id` had; nothing when `old_id` has none.
std::optional<std::string> carry_capture_metadata(MetadataStore& store, const std::string& old_id,
                                                  const std::string& new_id);

// The same for a project look, when renaming a project changes its id.
std::optional<std::string> carry_project_appearance(MetadataStore& store, const std::string& old_id,
                                                    const std::string& new_id);

// Writes the file now when memory holds changes that are not on disk and the store is readable.
void flush_metadata_if_dirty(MetadataStore& store);

// Flushes, then asks the saver to end; does not wait for it.
void stop_metadata_saver(MetadataStore& store);

// Stops the saver and waits for its thread to end; the handle is empty afterwards.
void release_metadata_saver(MetadataStoreHandle& handle);

// The body of the "metadata-save" thread.
void metadata_saver(std::shared_ptr<MetadataStore> store);

}  // namespace glimbra
