// The duplicate check: captures of the Glimbra folder and the Screenshots folder whose files hold the same
// bytes, found by SHA-256 among the captures that share a file size, with hashes kept in the hash cache.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "duplicates/content_hash.h"
#include "duplicates/duplicates_state.h"
#include "duplicates/hash_cache.h"
#include "library/library.h"
#include "platform/online_only.h"

namespace glimbra::duplicates {

// The Glimbra folder's library first, then the Screenshots library when that source is connected.
using LibraryList = std::vector<std::shared_ptr<library::Library>>;

struct CheckOptions {
  std::function<bool(const platform::FileStatus&)> is_online_only = platform::is_online_only_file;
};

// What one "duplicates" thread works with, fixed when the check starts.
struct DuplicatesJob {
  LibraryList libraries;
  std::shared_ptr<HashCache> cache;
  std::shared_ptr<DuplicatesState> state;
  // Called between passes and at the end, with no lock held.
  std::function<void()> progress;
  CheckOptions options;
};

// Each library's folder, "#", its instance and its revision, joined with "|". It changes whenever a library's
// captures change, a library joins or leaves the list, or a library is replaced by a new one for the same folder.
std::string library_set_key(const LibraryList& libraries);

// The current snapshots of the libraries, in list order: none until the first library has finished a scan;
// a later library without a finished scan is left out.
std::optional<std::vector<library::SnapshotPtr>> all_library_captures(const LibraryList& libraries);

struct PassResult {
  std::vector<HashGroup> groups;
  DuplicatesStats stats;
};

// One pass over the captures of `lists`, with the cache's mutex held by the caller: hashes the candidates
// (or takes their hashes from the cache), groups and orders them, and drops cache entries of captures that
// are gone. Marks the cache changed when its entries changed; does not save it.
PassResult run_duplicates_pass(const std::vector<library::SnapshotPtr>& lists, HashCache& cache, ContentHasher& hasher);

// The files a group's members name: names of one file (hard links) count once.
uint64_t group_files(const HashGroup& group);

// Larger wasted space ((files - 1) x size) first, then by hash text.
bool group_comes_first(const HashGroup& a, const HashGroup& b);

// The body of a check: passes until no rerun is asked for a change of the libraries, storing each pass's
// result; then clears running and isChecking and calls the progress callback. The caller has set running and
// isChecking.
void run_duplicates_check(const DuplicatesJob& job);

// Starts the "duplicates" thread that runs the job; counted in the state's threads until it returns. Throws
// std::system_error when no thread can be made.
void start_duplicates_thread(DuplicatesJob job);

}  // namespace glimbra::duplicates
