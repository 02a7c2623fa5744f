// The "library-scan" thread of a library: its passes, one at a time, and what each tells the library's sink.
#include <algorithm>

#include "base/clock.h"
#include "library/library.h"
#include "library/scan_pass.h"
#include "platform/allocator.h"

namespace glimbra::library {

namespace {

using Clock = std::chrono::steady_clock;

LibraryEvent scanning_event(bool scanning) {
  LibraryEvent e;
  e.kind = LibraryEvent::Kind::scanning;
  e.scanning = scanning;
  return e;
}

LibraryEvent left_event(LeftCaptures left) {
  LibraryEvent e;
  e.kind = LibraryEvent::Kind::left;
  e.left = std::move(left);
  return e;
}

}  // namespace

// The steps of the scan thread, with its library at hand.
struct ScanThread {
  Library& lib;

  void send(const LibraryEvent& event) const {
    if (!lib.sink_) return;
    try {
      lib.sink_(event);
    } catch (...) {
      // A sink never fails towards the scan thread.
    }
  }

  // Waits for a rescan request (true, with `full` telling its kind) or the library closing (false). While ids that
  // left their paths wait for a file written anew there, the end of the first window ends the wait too, and those
  // gone for good are told then: the records must not wait for a pass that may never come before the program ends.
  bool wait_for_request(bool& full) {
    std::unique_lock lock(lib.request_mutex_);
    for (;;) {
      if (lib.closing_) return false;
      if (lib.pending_) {
        full = lib.full_;
        lib.pending_ = false;
        lib.full_ = false;
        return true;
      }
      const std::optional<Clock::time_point> expiry = next_expiry(lib.vanished_);
      if (!expiry) {
        lib.request_changed_.wait(lock);
        continue;
      }
      const Clock::duration left = *expiry - lib.options_.now();
      if (left >= Clock::duration::zero()) {
        lib.request_changed_.wait_for(lock, left + std::chrono::milliseconds(1));
        continue;
      }
      lock.unlock();
      LeftCaptures gone;
      gone.gone = expire_vanished(lib.vanished_, lib.options_.now());
      if (!gone.empty()) send(left_event(std::move(gone)));
      lock.lock();
    }
  }

  void run_pass_start_hook() {
    std::lock_guard lock(lib.pass_hook_mutex_);
    if (!lib.pass_hook_) return;
    try {
      lib.pass_hook_();
    } catch (...) {
      // Out of memory in the hook: the next pass calls it again.
    }
  }

  // The status the program's own check of the folder refuses it with, if any.
  std::optional<platform::FolderStatus> refused_by_check() const {
    if (!lib.options_.folder_check) return std::nullopt;
    const platform::FolderStatus status = lib.options_.folder_check(lib.root_);
    if (status == platform::FolderStatus::available) return std::nullopt;
    return status;
  }

  // Reads the folder. A folder no longer on its mount is the empty folder of an unmounted volume: it is missing, and
  // nothing of the library's goes for want of its files. Checked again after the pass, whose listing an unmount may
  // have emptied; a pass that read the folder on its volume leaves that volume remembered. `earlier` gets what the
  // records tell of a first pass.
  PassOutcome read_folder(std::optional<EarlierIds>& earlier) {
    PassOutcome outcome;
    try {
      RootVolumes& volumes = *lib.options_.root_volumes;
      if (!volumes.on_its_volume(lib.root_)) {
        outcome.failure = platform::FolderStatus::missing;
        return outcome;
      }
      if (const auto refused = refused_by_check()) {
        outcome.failure = refused;
        return outcome;
      }
      const SnapshotPtr current = current_index_snapshot(lib);
      if (!current && lib.options_.earlier_ids) earlier = lib.options_.earlier_ids();
      outcome = run_scan_pass(lib.root_, lib.flat_, lib.options_, lib.probe_cache_.get(), current.get(),
                              std::exchange(lib.known_ids_, {}), earlier ? &*earlier : nullptr, lib.instance_);
      if (outcome.failure) return outcome;
      std::optional<platform::FolderStatus> failure = refused_by_check();
      if (!failure && !volumes.confirm(lib.root_)) failure = platform::FolderStatus::missing;
      if (failure) {
        outcome = PassOutcome{};
        outcome.failure = failure;
      }
    } catch (...) {
      // Out of memory while building the pass: the folder could not be read this time.
      outcome = PassOutcome{};
      outcome.failure = platform::FolderStatus::unreadable;
    }
    return outcome;
  }

  void report_failure(platform::FolderStatus status) {
    {
      std::lock_guard lock(lib.root_status_mutex_);
      lib.root_status_ = status;
    }
    send(scanning_event(false));
    LibraryEvent unavailable;
    unavailable.kind = LibraryEvent::Kind::unavailable;
    unavailable.status = status;
    send(unavailable);
  }

  // Publishes what the pass read, when it differs from what is published, and tells the sink: the captures that left
  // their paths (so the records follow before a rules run looks at them), the pass's end, and the change.
  void publish(PassOutcome outcome, const std::optional<EarlierIds>& earlier, Clock::time_point started,
               Clock::time_point ended) {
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
    LeftCaptures left;
    const std::shared_ptr<SharedListings>& listings = lib.options_.shared_listings;
    if (current) {
      const auto listed_elsewhere = [&](const std::string& id) {
        return listed_by_another(listings, lib.instance_, id);
      };
      left = find_replaced_captures(*current, *outcome.snapshot, lib.vanished_, started, ended, listed_elsewhere);
    } else if (earlier) {
      left = find_replaced_since_last_run(*outcome.snapshot, lib.root_, *earlier, lib.vanished_, ended);
    }
    const bool changed = !current || !(*current == *outcome.snapshot);
    if (changed) {
      current = std::move(outcome.snapshot);
      std::lock_guard lock(lib.snapshot_mutex_);
      lib.snapshot_ = current;
    }
    // Ids no longer listed go free only now, so another library never lists one while this one still does.
    if (lib.options_.shared_ids) lib.options_.shared_ids->settle(lib.instance_, outcome.claims);
    if (listings) listings->published(lib.instance_, current);
    lib.probe_cache_ = current;
    lib.known_ids_ = std::move(outcome.known_ids);
    outcome = PassOutcome{};
    if (!left.empty()) send(left_event(std::move(left)));
    send(scanning_event(false));
    LibraryEvent scanned;
    scanned.kind = LibraryEvent::Kind::scanned;
    scanned.snapshot = std::move(current);
    send(scanned);
    if (!changed) return;
    LibraryEvent changed_event;
    changed_event.kind = LibraryEvent::Kind::changed;
    {
      std::lock_guard lock(lib.revision_mutex_);
      changed_event.revision = ++lib.revision_;
    }
    send(changed_event);
  }

  // One pass; false when the library closed meanwhile, and nothing was told of it.
  bool run_pass(bool full) {
    if (full) lib.probe_cache_.reset();
    {
      std::lock_guard lock(lib.activity_mutex_);
      lib.is_scanning_ = true;
    }
    send(scanning_event(true));
    run_pass_start_hook();
    if (lib.options_.shared_listings) lib.options_.shared_listings->pass_started(lib.instance_);

    const Clock::time_point started = lib.options_.now();
    std::optional<EarlierIds> earlier;
    PassOutcome outcome = read_folder(earlier);
    const Clock::time_point ended = lib.options_.now();
    {
      std::lock_guard lock(lib.last_scan_end_mutex_);
      lib.last_scan_end_ = ended;
    }
    {
      std::lock_guard lock(lib.activity_mutex_);
      lib.pass_counts_ = true;
    }
    if (library_is_closing(lib)) return false;
    if (outcome.failure) {
      report_failure(*outcome.failure);
    } else {
      publish(std::move(outcome), earlier, started, ended);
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
    return true;
  }

  void end() {
    lib.probe_cache_.reset();
    lib.known_ids_ = {};
    if (lib.options_.shared_ids) lib.options_.shared_ids->release(lib.instance_);
    if (lib.options_.shared_listings) lib.options_.shared_listings->release(lib.instance_);
    {
      std::lock_guard lock(lib.activity_mutex_);
      lib.is_scanning_ = false;
      lib.thread_ended_ = true;
    }
    lib.scan_ended_.notify_all();
  }
};

void run_library_scanner(const std::shared_ptr<Library>& library) {
  ScanThread thread{*library};
  for (bool full = false; thread.wait_for_request(full) && thread.run_pass(full);) {
  }
  thread.end();
}

}  // namespace glimbra::library
