#include "duplicates/check.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <utility>

#include "platform/file_stamp.h"
#include "platform/threads.h"

namespace glimbra::duplicates {

namespace {

using index::Capture;

void call_progress(const DuplicatesJob& job) {
  if (!job.progress) return;
  try {
    job.progress();
  } catch (...) {
    // The page learns of the result from the next state request all the same.
  }
}

// A capture with its hash, the file (device and inode) that holds its bytes and that file's status-change time when
// the hash was taken or found to hold.
struct Hashed {
  std::string_view hash;
  const Capture* capture;
  std::pair<uint64_t, uint64_t> file;
  int64_t changed_ns;
};

bool member_comes_first(const Hashed& a, const Hashed& b) {
  if (a.capture->captured_at != b.capture->captured_at) return a.capture->captured_at < b.capture->captured_at;
  return a.capture->id < b.capture->id;
}

// Names of one file (hard links) are members too, each after the first marked as that member's file.
HashGroup build_group(std::string hash, std::vector<Hashed>& captures) {
  std::sort(captures.begin(), captures.end(), member_comes_first);
  HashGroup group;
  group.hash = std::move(hash);
  group.members.reserve(captures.size());
  std::map<std::pair<uint64_t, uint64_t>, const std::string*> first_name;
  for (const Hashed& hashed : captures) {
    const Capture* capture = hashed.capture;
    HashGroupMember member{capture->id, capture->file_size, capture->modified_at, std::nullopt, hashed.changed_ns};
    const auto [found, added] = first_name.try_emplace(hashed.file, &capture->id);
    if (!added) member.same_file_as = *found->second;
    group.members.push_back(std::move(member));
  }
  group.file_size = group.members.front().file_size;
  return group;
}

bool is_hash_text(std::string_view text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Whether a cache entry whose size and time match the capture's holds for the file the capture's record names:
// the same file, unchanged since its hash was taken (the device too, while the entry was not read from the file).
// An entry of an older file names no file, so it holds only for a file that has not changed since well before that
// file was written.
bool entry_holds(const HashCacheEntry& entry, const Capture& capture, int64_t cache_written_ns) {
  if (!is_hash_text(entry.hash)) return false;
  if (entry.file) {
    const HashedFile& file = *entry.file;
    return file.inode == capture.inode && file.changed_ns == capture.changed_ns &&
           (!file.device || *file.device == capture.device);
  }
  platform::FileStamp listed;
  listed.changed_ns = capture.changed_ns;
  if (__builtin_mul_overflow(capture.modified_at, int64_t{1'000'000}, &listed.modified_ns)) return false;
  return cache_written_ns != 0 && capture.changed_ns != 0 && platform::stamp_is_settled(listed, cache_written_ns);
}

std::pair<uint64_t, uint64_t> file_of(const platform::FileStamp& stamp) {
  return {static_cast<uint64_t>(stamp.device), static_cast<uint64_t>(stamp.inode)};
}

uint64_t elapsed_millis(std::chrono::steady_clock::time_point since) {
  const auto elapsed = std::chrono::steady_clock::now() - since;
  if (elapsed.count() < 0) return 0;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace

std::string library_set_key(const LibraryList& libraries) {
  std::string key;
  for (const auto& library : libraries) {
    if (!key.empty()) key += '|';
    key += library->root();
    key += '#';
    key += std::to_string(library->instance());
    key += ':';
    key += std::to_string(library::library_revision(*library));
  }
  return key;
}

std::optional<std::vector<library::SnapshotPtr>> all_library_captures(const LibraryList& libraries) {
  std::vector<library::SnapshotPtr> lists;
  for (const auto& library : libraries) {
    library::SnapshotPtr snapshot = library::current_index_snapshot(*library);
    if (!snapshot) {
      if (lists.empty()) return std::nullopt;
      continue;
    }
    lists.push_back(std::move(snapshot));
  }
  if (lists.empty()) return std::nullopt;
  return lists;
}

uint64_t group_files(const HashGroup& group) {
  return static_cast<uint64_t>(std::count_if(group.members.begin(), group.members.end(),
                                             [](const HashGroupMember& member) { return !member.same_file_as; }));
}

bool group_comes_first(const HashGroup& a, const HashGroup& b) {
  const uint64_t wasted_a = (group_files(a) - 1) * a.file_size;
  const uint64_t wasted_b = (group_files(b) - 1) * b.file_size;
  if (wasted_a != wasted_b) return wasted_a > wasted_b;
  return a.hash < b.hash;
}

PassResult run_duplicates_pass(const std::vector<library::SnapshotPtr>& lists, HashCache& cache,
                               ContentHasher& hasher) {
  const auto started = std::chrono::steady_clock::now();
  PassResult result;
  DuplicatesStats& stats = result.stats;

  // Flat vectors sorted by key rather than hash tables: a repeated check over a large library then costs a few
  // allocations instead of one per capture.
  std::vector<std::pair<uint64_t, const Capture*>> by_size;
  for (const auto& list : lists) {
    stats.captures += list->captures.size();
    for (const Capture& capture : list->captures) {
      if (capture.file_size == 0) continue;
      if (capture.is_offline) {
        ++stats.online_only;
        continue;
      }
      by_size.emplace_back(capture.file_size, &capture);
    }
  }
  std::sort(by_size.begin(), by_size.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  // No entry comes or goes until the candidates are grouped, so the hashes viewed here stay put; new
  // hashes live in `fresh` (reserved, so they never move) until they go into the cache.
  std::vector<std::pair<const Capture*, FileHash>> fresh;
  std::vector<Hashed> by_hash;
  for (auto run = by_size.begin(); run != by_size.end();) {
    auto run_end = std::find_if(run, by_size.end(), [&](const auto& entry) { return entry.first != run->first; });
    if (run_end - run >= 2) {
      for (; run != run_end; ++run) {
        const Capture* capture = run->second;
        ++stats.candidates;
        auto cached = cache.entries.find(capture->id);
        if (cached != cache.entries.end() && cached->second.file_size == capture->file_size &&
            cached->second.modified_at == capture->modified_at &&
            entry_holds(cached->second, *capture, cache.file_written_ns)) {
          // An entry of an older file takes the file it was found to hold for, so the next save names it.
          if (!cached->second.file) {
            cached->second.file = HashedFile{capture->inode, capture->changed_ns, capture->device};
            cache.changed = true;
          }
          ++stats.from_cache;
          by_hash.push_back({cached->second.hash, capture, {capture->device, capture->inode}, capture->changed_ns});
          continue;
        }
        FileHash hashed =
            hasher.hash_file(index::capture_path_bytes(*capture), capture->file_size, capture->modified_at);
        if (hashed.outcome == HashOutcome::online_only) {
          ++stats.online_only;
          continue;
        }
        if (hashed.outcome == HashOutcome::unreadable) {
          ++stats.unreadable;
          continue;
        }
        ++stats.hashed;
        if (fresh.empty()) fresh.reserve(by_size.size());
        fresh.emplace_back(capture, std::move(hashed));
        const platform::FileStamp& read = fresh.back().second.stamp;
        by_hash.push_back({fresh.back().second.hex, capture, file_of(read), read.changed_ns});
      }
    }
    run = run_end;
  }

  std::sort(by_hash.begin(), by_hash.end(), [](const Hashed& a, const Hashed& b) { return a.hash < b.hash; });
  std::vector<Hashed> members;
  for (auto run = by_hash.begin(); run != by_hash.end();) {
    auto run_end = std::find_if(run, by_hash.end(), [&](const Hashed& entry) { return entry.hash != run->hash; });
    if (run_end - run >= 2) {
      members.assign(run, run_end);
      result.groups.push_back(build_group(std::string(run->hash), members));
    }
    run = run_end;
  }
  std::sort(result.groups.begin(), result.groups.end(), group_comes_first);

  for (auto& [capture, hashed] : fresh) {
    const HashedFile file{static_cast<uint64_t>(hashed.stamp.inode), hashed.stamp.changed_ns,
                          static_cast<uint64_t>(hashed.stamp.device)};
    cache.entries.insert_or_assign(
        capture->id, HashCacheEntry{std::move(hashed.hex), capture->file_size, capture->modified_at, file});
  }
  if (!fresh.empty()) cache.changed = true;

  // Both sides in byte order of the ids, as the cache's map keeps them: one walk finds the entries to drop.
  std::vector<std::string_view> present;
  present.reserve(stats.captures);
  for (const auto& list : lists) {
    for (const Capture& capture : list->captures) present.push_back(capture.id);
  }
  std::sort(present.begin(), present.end());
  auto listed = present.begin();
  for (auto entry = cache.entries.begin(); entry != cache.entries.end();) {
    listed = std::lower_bound(listed, present.end(), std::string_view(entry->first));
    if (listed != present.end() && *listed == entry->first) {
      ++entry;
    } else {
      entry = cache.entries.erase(entry);
      cache.changed = true;
    }
  }

  stats.millis = elapsed_millis(started);
  return result;
}

void run_duplicates_check(const DuplicatesJob& job) {
  ContentHasher hasher(job.options.is_online_only);
  for (;;) {
    const std::string key = library_set_key(job.libraries);
    std::optional<PassResult> result;
    try {
      if (auto lists = all_library_captures(job.libraries)) {
        const std::lock_guard cache_lock(job.cache->mutex);
        result = run_duplicates_pass(*lists, *job.cache, hasher);
        // A failed save leaves the cache marked changed; a later pass saves again.
        if (job.cache->changed) save_hash_cache(*job.cache);
      }
    } catch (...) {
      // Out of memory: this pass stores nothing.
      result.reset();
    }

    std::unique_lock state_lock(job.state->mutex);
    DuplicatesState& state = *job.state;
    if (result) {
      state.groups = std::move(result->groups);
      state.stats = result->stats;
      state.has_checked = true;
      state.result_key = key;
    }
    if (std::exchange(state.rerun_requested, false)) {
      const std::string now = library_set_key(job.libraries);
      if (!state.result_key || *state.result_key != now) {
        state_lock.unlock();
        call_progress(job);
        continue;
      }
    }
    state.running = false;
    state.is_checking = false;
    break;
  }
  call_progress(job);
}

void start_duplicates_thread(DuplicatesJob job) {
  const std::shared_ptr<DuplicatesState> state = job.state;
  {
    std::lock_guard lock(state->mutex);
    ++state->threads;
  }
  auto finished = [state] {
    {
      std::lock_guard lock(state->mutex);
      --state->threads;
    }
    state->threads_changed.notify_all();
  };
  try {
    platform::spawn_named_thread("duplicates", [job = std::move(job), finished] {
      try {
        run_duplicates_check(job);
      } catch (...) {
        // Out of memory outside a pass: the check ends without a result rather than staying "running".
        std::lock_guard lock(job.state->mutex);
        job.state->running = job.state->is_checking = false;
      }
      release_thread_hashing_state();
      finished();
    }).detach();
  } catch (...) {
    finished();
    throw;
  }
}

}  // namespace glimbra::duplicates
