// The result of the last duplicate check and the flags that keep one check running at a time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace glimbra::duplicates {

struct HashGroupMember {
  std::string id;
  uint64_t file_size = 0;
  int64_t modified_at = 0;
  // The earlier member that is the same file on disk (this one a hard link to it), whose bytes it shares.
  std::optional<std::string> same_file_as;
  // The status-change time the check saw (nanoseconds since 1970): a rewrite that keeps the size and puts the
  // modification time back still moves it.
  int64_t changed_ns = 0;
  bool operator==(const HashGroupMember&) const = default;
};

// Captures with byte-for-byte equal contents: at least two members, oldest capture first.
struct HashGroup {
  std::string hash;
  std::vector<HashGroupMember> members;
  uint64_t file_size = 0;  // of one copy
  bool operator==(const HashGroup&) const = default;
};

// The counters of one pass. candidates = hashed + from_cache + unreadable + the candidates counted online only.
struct DuplicatesStats {
  uint64_t captures = 0;     // every capture of the list
  uint64_t candidates = 0;   // non-empty captures sharing their size with another
  uint64_t hashed = 0;       // read and hashed in this pass
  uint64_t from_cache = 0;   // hash taken from the cache, file untouched
  uint64_t online_only = 0;  // marked so in the list, or found so when looked at
  uint64_t unreadable = 0;   // could not be read, or differed from its record
  uint64_t millis = 0;       // length of the pass's hashing and grouping
  bool operator==(const DuplicatesStats&) const = default;
};

struct DuplicatesState {
  std::mutex mutex;
  std::vector<HashGroup> groups;
  DuplicatesStats stats;
  bool is_checking = false;
  bool has_checked = false;  // some pass stored its result since start-up
  // The libraries' key at the start of the pass whose result is stored.
  std::optional<std::string> result_key;
  bool running = false;
  bool rerun_requested = false;

  // "duplicates" threads that have not yet returned (their last progress call included), with its signal.
  unsigned threads = 0;
  std::condition_variable threads_changed;
};

// What the page is shown: a copy taken under the state's lock.
struct DuplicatesSnapshot {
  std::vector<HashGroup> groups;
  DuplicatesStats stats;
  bool is_checking = false;
  bool has_checked = false;
};

DuplicatesSnapshot duplicate_groups_snapshot(DuplicatesState& state);

// {"groups", "isChecking", "hasChecked", "stats"} with the seven counters in their fixed order.
Json duplicates_snapshot_json(const DuplicatesSnapshot& snapshot);

// Waits until no "duplicates" thread is left; false when `timeout` passes first.
bool wait_duplicates_threads_ended(DuplicatesState& state, std::chrono::milliseconds timeout);

}  // namespace glimbra::duplicates
