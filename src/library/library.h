// A library: the live picture of one folder of captures, kept by its own scan thread and watcher.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/capture_record.h"
#include "index/probe.h"
#include "library/replaced_files.h"
#include "library/root_volumes.h"
#include "library/shared_file_ids.h"
#include "library/shared_listings.h"
#include "platform/dir_listing.h"
#include "platform/file_ids.h"
#include "platform/online_only.h"

namespace glimbra::library {

struct LibraryProject {
  std::string id;
  std::string name;  // lossy text
  std::string path;  // lossy text
  uint64_t capture_count = 0;
  int64_t created_at = 0;
  int64_t modified_at = 0;
  std::string path_bytes;  // the folder's path as listed, which file operations use
  // Which folder the scan saw, so file operations can tell it from another item given its name since.
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const LibraryProject&) const = default;
};

// Whether the capture lies in the project's folder (by the bytes of both paths: two folders whose names read
// alike are two projects).
bool capture_in_project(const index::Capture& capture, const LibraryProject& project);

enum class IdentityForm : uint8_t { file_id, path };

const char* identity_form_text(IdentityForm form);

using CapturePtr = std::shared_ptr<const index::Capture>;

// The records of a snapshot. A record that a pass finds unchanged is the earlier snapshot's own, shared: a rescan
// builds and compares only what changed. Reads as a list of `index::Capture`.
class CaptureList {
 public:
  class iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = index::Capture;
    using difference_type = std::ptrdiff_t;
    using pointer = const index::Capture*;
    using reference = const index::Capture&;

    iterator() = default;
    explicit iterator(std::vector<CapturePtr>::const_iterator at) : at_(at) {}
    reference operator*() const { return **at_; }
    pointer operator->() const { return at_->get(); }
    reference operator[](difference_type n) const { return *at_[n]; }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) { return iterator(at_++); }
    iterator& operator--() {
      --at_;
      return *this;
    }
    iterator operator--(int) { return iterator(at_--); }
    iterator& operator+=(difference_type n) {
      at_ += n;
      return *this;
    }
    iterator& operator-=(difference_type n) {
      at_ -= n;
      return *this;
    }
    friend iterator operator+(iterator i, difference_type n) { return i += n; }
    friend iterator operator+(difference_type n, iterator i) { return i += n; }
    friend iterator operator-(iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const iterator& a, const iterator& b) { return a.at_ - b.at_; }
    friend auto operator<=>(const iterator&, const iterator&) = default;

   private:
    std::vector<CapturePtr>::const_iterator at_;
  };
  using const_iterator = iterator;
  using value_type = index::Capture;

  CaptureList() = default;
  explicit CaptureList(std::vector<CapturePtr> records) : records_(std::move(records)) {}

  size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }
  iterator begin() const { return iterator(records_.begin()); }
  iterator end() const { return iterator(records_.end()); }
  const index::Capture& operator[](size_t i) const { return *records_[i]; }
  const index::Capture& at(size_t i) const { return *records_.at(i); }
  const std::vector<CapturePtr>& records() const { return records_; }

  // Copies of all records.
  std::vector<index::Capture> copies() const { return std::vector<index::Capture>(begin(), end()); }

  // Equal records in the same order; shared records are equal without a look inside.
  friend bool operator==(const CaptureList& a, const CaptureList& b) {
    return std::equal(a.records_.begin(), a.records_.end(), b.records_.begin(), b.records_.end(),
                      [](const CapturePtr& x, const CapturePtr& y) { return x == y || *x == *y; });
  }

 private:
  std::vector<CapturePtr> records_;
};

// Immutable once published; shared by readers for as long as they hold it.
struct LibrarySnapshot {
  CaptureList captures;                  // sorted by id bytes
  std::vector<LibraryProject> projects;  // in listing order
  uint64_t folder_bytes = 0;
  IdentityForm identity = IdentityForm::path;
  bool operator==(const LibrarySnapshot&) const = default;
};

using SnapshotPtr = std::shared_ptr<const LibrarySnapshot>;

struct LibraryEvent {
  enum class Kind : uint8_t { scanning, scanned, changed, unavailable, left };
  Kind kind = Kind::scanning;
  bool scanning = false;                                            // scanning
  SnapshotPtr snapshot;                                             // scanned
  uint64_t revision = 0;                                            // changed
  platform::FolderStatus status = platform::FolderStatus::missing;  // unavailable
  // Captures that left their paths: files another program wrote anew under their names, and ids gone for good. Sent
  // after the snapshot that shows them is published and before the pass's end is reported, so the records follow
  // before a rules run looks at them; and between passes, when a capture's window for a file written anew ends.
  LeftCaptures left;
};

// Called on the scan thread, in event order, with no library lock held; it must not throw.
using LibrarySink = std::function<void(const LibraryEvent&)>;

// What a library asks of the system; tests replace parts of it.
struct LibraryOptions {
  std::function<std::optional<platform::VolumeIdentity>(const std::string& path)> volume_identity =
      platform::volume_identity;
  // Files kept online only (cloud placeholders) are never opened.
  std::function<bool(const platform::DirectoryEntry&)> is_online_only = platform::is_online_only;
  std::function<index::ProbeResult(const std::string& path, index::CaptureFormat)> probe = index::probe_capture_file;
  // The PDF files of one run are probed together, which saves a round trip to a PDF helper per file; when empty,
  // each goes through `probe`.
  std::function<std::vector<index::ProbeResult>(const std::vector<std::string>& paths)> probe_pdfs =
      index::probe_pdf_files;
  unsigned max_probe_workers = 8;
  // The clock of the staleness rule: when a pass ended and how long ago.
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
  // Where the captures the program keeps records of lay when it last knew them: asked while no pass has succeeded,
  // for a first pass has no earlier one to tell which file took whose place. None: nothing is known.
  std::function<EarlierIds()> earlier_ids;
  // The mounts the program's folders were on, shared by its libraries and its folder checks, so a library opened again
  // on an unmounted volume's folder still knows it; a library given none remembers its folder's mount alone, for
  // this run.
  std::shared_ptr<RootVolumes> root_volumes;
  // The file ids the program's libraries give names of files with several names, so that one file with a name in
  // each of two libraries is two captures. None: this library alone.
  std::shared_ptr<SharedFileIds> shared_ids;
  // What the program's libraries list, so that a capture moved from one library's folder into the other's is that
  // capture there, never a file written anew at the name it took. None: this library alone.
  std::shared_ptr<SharedListings> shared_listings;
  // What the program asks of the folder beyond that it can be read, as it did when it chose it: a status other than
  // available fails the pass with that status. Asked before the folder is read and again after, so a pass never
  // publishes what it read through a link swapped in meanwhile. None: nothing more is asked.
  std::function<platform::FolderStatus(const std::string& root)> folder_check;
};

// Passes finished and whether one runs now, read together.
struct ScanProgress {
  uint64_t completed = 0;
  bool scanning = false;
};

enum class ScanWait : uint8_t { reached, timed_out, stopped };

class Library {
 public:
  Library(std::string root, bool flat, LibrarySink sink, LibraryOptions options = {});

  const std::string& root() const { return root_; }
  bool flat() const { return flat_; }
  // Unique among the libraries of this process. A library opened again for the same folder counts its
  // revisions from 0 again, so only the two together tell one library's captures from another's.
  uint64_t instance() const { return instance_; }

 private:
  friend struct ScanThread;
  friend void run_library_scanner(const std::shared_ptr<Library>& library);
  friend void request_rescan(Library& library, bool full);
  friend void rescan_if_stale(Library& library, uint64_t min_age_seconds);
  friend void stop_library(Library& library);
  friend bool library_is_closing(Library& library);
  friend platform::FolderStatus library_root_status(Library& library);
  friend SnapshotPtr current_index_snapshot(Library& library);
  friend uint64_t library_revision(Library& library);
  friend bool library_is_scanning(Library& library);
  friend std::optional<int64_t> library_last_scanned_at(Library& library);
  friend uint64_t library_scans_completed(Library& library);
  friend bool library_rescan_pending(Library& library);
  friend bool wait_for_scans(Library& library, uint64_t count, std::chrono::milliseconds timeout);
  friend bool wait_library_stopped(Library& library, std::chrono::milliseconds timeout);
  friend ScanProgress library_scan_progress(Library& library);
  friend ScanWait wait_for_scans_unless_stopped(Library& library, uint64_t count, std::chrono::milliseconds timeout);
  friend void set_pass_start_hook(Library& library, std::function<void()> hook);

  const std::string root_;
  const bool flat_;
  const uint64_t instance_;
  const LibrarySink sink_;
  const LibraryOptions options_;  // root_volumes always set

  std::mutex activity_mutex_;
  std::condition_variable scan_ended_;
  uint64_t scans_completed_ = 0;
  bool is_scanning_ = false;
  bool thread_ended_ = false;
  bool stop_requested_ = false;
  // The running pass got past its last stop check: it will be counted even if a stop arrives now.
  bool pass_counts_ = false;

  std::mutex snapshot_mutex_;
  SnapshotPtr snapshot_;

  std::mutex revision_mutex_;
  uint64_t revision_ = 0;

  std::mutex last_scan_end_mutex_;
  std::optional<std::chrono::steady_clock::time_point> last_scan_end_;

  std::mutex last_scanned_at_mutex_;
  std::optional<int64_t> last_scanned_at_;

  std::mutex request_mutex_;
  std::condition_variable request_changed_;
  bool pending_ = true;
  bool full_ = false;
  bool closing_ = false;

  std::mutex root_status_mutex_;
  platform::FolderStatus root_status_ = platform::FolderStatus::available;

  std::mutex pass_hook_mutex_;
  std::function<void()> pass_hook_;

  // The probe results of the last successful pass are the fields of its captures, looked up by id: a capture that was
  // not online only, with the same size and modification time, keeps them. None after a full request until a pass
  // succeeds. The scan thread's alone.
  SnapshotPtr probe_cache_;
  // The file ids the last successful pass read, kept through full requests too (a file's id does not come from its
  // probe). The scan thread's alone.
  platform::KnownFileIds known_ids_;
  // Ids that left their path lately with nothing in their place yet. The scan thread's alone.
  VanishedCaptures vanished_;
};

// Body of the "library-scan" thread; returns when the library closes.
void run_library_scanner(const std::shared_ptr<Library>& library);

// Marks a rescan pending (full: every file is probed again; never clears an earlier full request) and wakes the
// scan thread.
void request_rescan(Library& library, bool full);

// Requests an incremental rescan when no pass has ended yet or the last ended at least `min_age_seconds` ago.
void rescan_if_stale(Library& library, uint64_t min_age_seconds);

// Sets closing and wakes the scan thread, which ends at its next wait or after the running pass, sending
// nothing more. Never waits.
void stop_library(Library& library);

bool library_is_closing(Library& library);
platform::FolderStatus library_root_status(Library& library);
SnapshotPtr current_index_snapshot(Library& library);
uint64_t library_revision(Library& library);
bool library_is_scanning(Library& library);
std::optional<int64_t> library_last_scanned_at(Library& library);
uint64_t library_scans_completed(Library& library);
// Whether a rescan was requested that no pass has taken up yet.
bool library_rescan_pending(Library& library);

// Waits until at least `count` passes have finished; false when `timeout` passes first.
bool wait_for_scans(Library& library, uint64_t count, std::chrono::milliseconds timeout);

ScanProgress library_scan_progress(Library& library);

// As wait_for_scans, but a stop wakes the waiter at once: a library stopped before the awaited pass could
// count answers stopped. A stop made by the sink during the pass's own reports still lets that pass count.
ScanWait wait_for_scans_unless_stopped(Library& library, uint64_t count, std::chrono::milliseconds timeout);

// Sets (or, with an empty function, clears) what the scan thread calls at the start of every pass, before it
// reads the folder. Clearing waits for a call in progress, so the hook's objects may go once it returns.
void set_pass_start_hook(Library& library, std::function<void()> hook);

// Waits until the scan thread has ended (after stop_library); false when `timeout` passes first.
bool wait_library_stopped(Library& library, std::chrono::milliseconds timeout);

// The capture with `id` in a snapshot (a binary search: captures are sorted by id), or none.
const index::Capture* capture_index_lookup(const LibrarySnapshot* snapshot, const std::string& id);

// The same, as the snapshot's shared record (empty when there is none).
const CapturePtr& capture_record_lookup(const LibrarySnapshot* snapshot, std::string_view id);

// The project whose name reads as `name`, when exactly one does; none when no project or several do (folders whose
// names differ only in bytes that are not UTF-8 read alike).
const LibraryProject* project_named(const LibrarySnapshot* snapshot, std::string_view name);

}  // namespace glimbra::library
