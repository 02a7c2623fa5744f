#include "library/library.h"

#include <algorithm>
#include <atomic>

#include "base/clock.h"
#include "library/scan_pass.h"
#include "platform/allocator.h"

namespace glimbra::library {

namespace {

void send(const LibrarySink& sink, const LibraryEvent& event) {
  if (!sink) return;
  try {
    sink(event);
  } catch (...) {
    // A sink never fails towards the scan thread.
  }
}

uint64_t next_instance() {
  static std::atomic<uint64_t> counter{0};
  return ++counter;
}

LibraryOptions with_root_volumes(LibraryOptions options) {
  if (!options.root_volumes) options.root_volumes = std::make_shared<RootVolumes>();
  return options;
}

// The status the program's own check of the folder refuses it with, if any.
std::optional<platform::FolderStatus> refused_by_check(const Library& library, const LibraryOptions& options) {
  if (!options.folder_check) return std::nullopt;
  const platform::FolderStatus status = options.folder_check(library.root());
  if (status == platform::FolderStatus::available) return std::nullopt;
  return status;
}

LibraryEvent scanning_event(bool scanning) {
  LibraryEvent e;
  e.kind = LibraryEvent::Kind::scanning;
  e.scanning = scanning;
  return e;
}

}  // namespace

const char* identity_form_text(IdentityForm form) { return form == IdentityForm::file_id ? "fileId" : "path"; }

Library::Library(std::string root, bool flat, LibrarySink sink, LibraryOptions options)
    : root_(std::move(root)),
      flat_(flat),
      instance_(next_instance()),
      sink_(std::move(sink)),
      options_(with_root_volumes(std::move(options))) {}

void run_library_scanner(const std::shared_ptr<Library>& library) {
  Library& lib = *library;
  for (;;) {
    bool full = false;
    {
      std::unique_lock lock(lib.request_mutex_);
      lib.request_changed_.wait(lock, [&] { return lib.pending_ || lib.closing_; });
      if (lib.closing_) break;
      full = lib.full_;
      lib.pending_ = false;
      lib.full_ = false;
    }
    if (full) lib.probe_cache_.reset();
    {
      std::lock_guard lock(lib.activity_mutex_);
      lib.is_scanning_ = true;
    }
    send(lib.sink_, scanning_event(true));
    {
      std::lock_guard lock(lib.pass_hook_mutex_);
      if (lib.pass_hook_) {
        try {
          lib.pass_hook_();
        } catch (...) {
          // Out of memory in the hook: the next pass calls it again.
        }
      }
    }

    const auto pass_started = lib.options_.now();
    PassOutcome outcome;
    std::optional<EarlierIds> earlier;
    try {
      // A folder no longer on its mount is the empty folder of an unmounted volume: it is missing, and nothing of
      // the library's goes for want of its files. Checked again after the pass, whose listing an unmount may have
      // emptied; a pass that read the folder on its volume leaves that volume remembered.
      RootVolumes& volumes = *lib.options_.root_volumes;
      if (!volumes.on_its_volume(lib.root_)) {
        outcome.failure = platform::FolderStatus::missing;
      } else if (const auto refused = refused_by_check(lib, lib.options_)) {
        outcome.failure = refused;
      } else {
        const SnapshotPtr current = current_index_snapshot(lib);
        if (!current && lib.options_.earlier_ids) earlier = lib.options_.earlier_ids();
        outcome = run_scan_pass(lib.root_, lib.flat_, lib.options_, lib.probe_cache_.get(), current.get(),
                                std::exchange(lib.known_ids_, {}), earlier ? &*earlier : nullptr);
        if (!outcome.failure) {
          std::optional<platform::FolderStatus> failure = refused_by_check(lib, lib.options_);
          if (!failure && !volumes.confirm(lib.root_)) failure = platform::FolderStatus::missing;
          if (failure) {
            outcome = PassOutcome{};
            outcome.failure = failure;
          }
        }
      }
    } catch (...) {
      // Out of memory while building the pass: the folder could not be read this time.
      outcome = PassOutcome{};
      outcome.failure = platform::FolderStatus::unreadable;
    }

    const auto pass_ended = lib.options_.now();
    {
      std::lock_guard lock(lib.last_scan_end_mutex_);
      lib.last_scan_end_ = pass_ended;
    }
    {
      std::lock_guard lock(lib.activity_mutex_);
      lib.pass_counts_ = true;
    }
    if (library_is_closing(lib)) break;

    if (outcome.failure) {
      {
        std::lock_guard lock(lib.root_status_mutex_);
        lib.root_status_ = *outcome.failure;
      }
      send(lib.sink_, scanning_event(false));
      LibraryEvent unavailable;
      unavailable.kind = LibraryEvent::Kind::unavailable;
      unavailable.status = *outcome.failure;
      send(lib.sink_, unavailable);
    } else {
      {
        std::lock_guard lock(lib.root_status_mutex_);
        lib.root_status_ = platform::FolderStatus::available;
      }
      {
        std::lock_guard lock(lib.last_scanned_at_mutex_);
        lib.last_scanned_at_ = unix_time_millis();
      }
      // Only this thread replaces the snapshot, so comparing can run outside the lock.
      SnapshotPtr current = current_index_snapshot(lib);
      LibraryEvent replaced;
      replaced.kind = LibraryEvent::Kind::replaced;
      if (current) {
        replaced.replaced =
            find_replaced_captures(*current, *outcome.snapshot, lib.vanished_, pass_started, pass_ended);
      } else if (earlier) {
        replaced.replaced = find_replaced_since_last_run(*outcome.snapshot, lib.root_, *earlier);
      }
      const bool changed = !current || !(*current == *outcome.snapshot);
      if (changed) {
        current = std::move(outcome.snapshot);
        std::lock_guard lock(lib.snapshot_mutex_);
        lib.snapshot_ = current;
      }
      lib.probe_cache_ = current;
      lib.known_ids_ = std::move(outcome.known_ids);
      outcome.snapshot.reset();
      if (!replaced.replaced.empty()) send(lib.sink_, replaced);
      send(lib.sink_, scanning_event(false));
      LibraryEvent scanned;
      scanned.kind = LibraryEvent::Kind::scanned;
      scanned.snapshot = std::move(current);
      send(lib.sink_, scanned);
      if (changed) {
        uint64_t revision = 0;
        {
          std::lock_guard lock(lib.revision_mutex_);
          revision = ++lib.revision_;
        }
        LibraryEvent changed_event;
        changed_event.kind = LibraryEvent::Kind::changed;
        changed_event.revision = revision;
        send(lib.sink_, changed_event);
      }
    }
    // The records of the pass's scratch and of the snapshot it replaced are free by now (unless a reader still
    // holds that snapshot); hand the memory back, so many passes cost no more than one.
    outcome = PassOutcome{};
    platform::release_free_memory();
    {
      std::lock_guard lock(lib.activity_mutex_);
      ++lib.scans_completed_;
      lib.is_scanning_ = false;
      lib.pass_counts_ = false;
    }
    lib.scan_ended_.notify_all();
  }
  lib.probe_cache_.reset();
  lib.known_ids_ = {};
  {
    std::lock_guard lock(lib.activity_mutex_);
    lib.is_scanning_ = false;
    lib.thread_ended_ = true;
  }
  lib.scan_ended_.notify_all();
}

void set_pass_start_hook(Library& library, std::function<void()> hook) {
  std::lock_guard lock(library.pass_hook_mutex_);
  library.pass_hook_ = std::move(hook);
}

void request_rescan(Library& library, bool full) {
  {
    std::lock_guard lock(library.request_mutex_);
    library.pending_ = true;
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
    if (elapsed.count() < 0) return;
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
  const auto it = std::lower_bound(records.begin(), records.end(), id,
                                   [](const CapturePtr& c, std::string_view key) { return c->id < key; });
  if (it == records.end() || (*it)->id != id) return none;
  return *it;
}

const index::Capture* capture_index_lookup(const LibrarySnapshot* snapshot, const std::string& id) {
  return capture_record_lookup(snapshot, id).get();
}

bool capture_in_project(const index::Capture& capture, const LibraryProject& project) {
  const std::string& path = index::capture_path_bytes(capture);
  return path.size() > project.path_bytes.size() + 1 && path.starts_with(project.path_bytes) &&
         path[project.path_bytes.size()] == '/';
}

const LibraryProject* project_named(const LibrarySnapshot* snapshot, std::string_view name) {
  if (snapshot == nullptr) return nullptr;
  const LibraryProject* found = nullptr;
  for (const LibraryProject& project : snapshot->projects) {
    if (project.name != name) continue;
    if (found != nullptr) return nullptr;
    found = &project;
  }
  return found;
}

}  // namespace glimbra::library
