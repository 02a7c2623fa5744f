/*
 * Implements the library's thread-facing operations. Each guarded field has its own mutex, so a
 * reader never waits on an unrelated lock. Requests set pending and closing under request_mutex_
 * and wake the scan thread through request_changed_. Pass counts and stop flags sit under
 * activity_mutex_, and scan_ended_ wakes the waiters. Snapshot lookups are binary searches over
 * captures sorted by id.
 */
#include "library/library.h"

#include <algorithm>
#include <atomic>

#include "base/clock.h"
#include "library/scan_pass.h"
#include "platform/allocator.h"

namespace glimbra::library {

namespace {

// Starts at 1 and is atomic, so libraries built at once on different threads get distinct numbers.
uint64_t next_instance() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

LibraryOptions with_root_volumes(LibraryOptions options) {
  // A library given no shared mounts gets its own empty set, which keeps the root_volumes rule of
  // the header.
  if (!options.root_volumes) options.root_volumes = std::make_shared<RootVolumes>();
  return options;
}

}  // namespace

const char* identity_form_text(IdentityForm form) { return form == IdentityForm::file_id ? "fileId" : "path"; }

Library::Library(std::string root, bool flat, LibrarySink sink, LibraryOptions options)
    : root_(std::move(root)),
      flat_(flat),
      instance_(next_instance()),
      sink_(std::move(sink)),
      options_(with_root_volumes(std::move(options))) {}

void set_pass_start_hook(Library& library, std::function<void()> hook) {
  std::lock_guard lock(library.pass_hook_mutex_);
  library.pass_hook_ = std::move(hook);
}

void request_rescan(Library& library, bool full) {
  {
    std::lock_guard lock(library.request_mutex_);
    library.pending_ = true;
    // Full is sticky: an incremental request after a full one still leaves full set.
    library.full_ = library.full_ || full;
  }
  library.request_changed_.notify_all();
}

void rescan_if_stale(Library& library, uint64_t min_age_seconds) {
  std::optional<std::chrono::steady_clock::time_point> last;
  {
    std::lock_guard lock(library.last_scan_end_mutex_);
    last = library.last_scan_end_;
  }
  if (last) {
    const auto elapsed = library.options_.now() - *last;
    // A clock reading before the last pass end requests nothing.
    if (elapsed.count() < 0) return;
    // For example, with a 30-second minimum, a pass that ended 12 seconds ago requests nothing,
    // and one that ended 45 seconds ago requests a rescan.
    if (static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) < min_age_seconds)
      return;
  }
  request_rescan(library, false);
}

void stop_library(Library& library) {
  {
    std::lock_guard lock(library.request_mutex_);
    library.closing_ = true;
    library.request_changed_.notify_all();
  }
  {
    std::lock_guard lock(library.activity_mutex_);
    // Set separately under activity_mutex_ so that waiters on scan_ended_ see the stop.
    library.stop_requested_ = true;
  }
  library.scan_ended_.notify_all();
}

bool library_is_closing(Library& library) {
  std::lock_guard lock(library.request_mutex_);
  return library.closing_;
}

platform::FolderStatus library_root_status(Library& library) {
  std::lock_guard lock(library.root_status_mutex_);
  return library.root_status_;
}

SnapshotPtr current_index_snapshot(Library& library) {
  std::lock_guard lock(library.snapshot_mutex_);
  return library.snapshot_;
}

uint64_t library_revision(Library& library) {
  std::lock_guard lock(library.revision_mutex_);
  return library.revision_;
}

bool library_is_scanning(Library& library) {
  std::lock_guard lock(library.activity_mutex_);
  return library.is_scanning_;
}

std::optional<int64_t> library_last_scanned_at(Library& library) {
  std::lock_guard lock(library.last_scanned_at_mutex_);
  return library.last_scanned_at_;
}

uint64_t library_scans_completed(Library& library) {
  std::lock_guard lock(library.activity_mutex_);
  return library.scans_completed_;
}

bool library_rescan_pending(Library& library) {
  std::lock_guard lock(library.request_mutex_);
  return library.pending_;
}

bool wait_for_scans(Library& library, uint64_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(library.activity_mutex_);
  return library.scan_ended_.wait_for(lock, timeout, [&] { return library.scans_completed_ >= count; });
}

ScanProgress library_scan_progress(Library& library) {
  std::lock_guard lock(library.activity_mutex_);
  return ScanProgress{library.scans_completed_, library.is_scanning_};
}

ScanWait wait_for_scans_unless_stopped(Library& library, uint64_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(library.activity_mutex_);
  const auto stopped = [&] { return library.thread_ended_ || (library.stop_requested_ && !library.pass_counts_); };
  library.scan_ended_.wait_for(lock, timeout, [&] { return library.scans_completed_ >= count || stopped(); });
  // Checked before the stop, so a pass that counted answers reached even if a stop also came.
  if (library.scans_completed_ >= count) return ScanWait::reached;
  return stopped() ? ScanWait::stopped : ScanWait::timed_out;
}

bool wait_library_stopped(Library& library, std::chrono::milliseconds timeout) {
  std::unique_lock lock(library.activity_mutex_);
  return library.scan_ended_.wait_for(lock, timeout, [&] { return library.thread_ended_; });
}

const CapturePtr& capture_record_lookup(const LibrarySnapshot* snapshot, std::string_view id) {
  static const CapturePtr none;
  if (snapshot == nullptr) return none;
  const auto& records = snapshot->captures.records();
  // The first record whose id is not below the key. It matches only when the ids are equal.
  const auto it = std::lower_bound(records.begin(), records.end(), id,
                                   [](const CapturePtr& c, std::string_view key) { return c->id < key; });
  // The static empty pointer gives the caller a reference that stays valid when nothing is found.
  if (it == records.end() || (*it)->id != id) return none;
  return *it;
}

const index::Capture* capture_index_lookup(const LibrarySnapshot* snapshot, const std::string& id) {
  // The pointer is valid only while the caller holds the snapshot.
  return capture_record_lookup(snapshot, id).get();
}

bool capture_in_project(const index::Capture& capture, const LibraryProject& project) {
  const std::string& path = index::capture_path_bytes(capture);
  // With project bytes "a/p", the path "a/p/x.png" qualifies, "a/p2/x" fails the slash check, and
  // "a/p/" is too short.
  return path.size() > project.path_bytes.size() + 1 && path.starts_with(project.path_bytes) &&
         path[project.path_bytes.size()] == '/';
}

const LibraryProject* project_named(const LibrarySnapshot* snapshot, std::string_view name) {
  if (snapshot == nullptr) return nullptr;
  const LibraryProject* found = nullptr;
  for (const LibraryProject& project : snapshot->projects) {
    if (project.name != name) continue;
    // A second match makes the name ambiguous, and none is returned.
    if (found != nullptr) return nullptr;
    found = &project;
  }
  return found;
}

}  // namespace glimbra::library
