#include "duplicates/check.h"

#include <algorithm>
#include <chrono>
#include <utility>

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

bool member_comes_first(const Capture* a, const Capture* b) {
  if (a->captured_at != b->captured_at) return a->captured_at < b->captured_at;
  return a->id < b->id;
}

HashGroup build_group(std::string hash, std::vector<const Capture*>& captures) {
  std::sort(captures.begin(), captures.end(), member_comes_first);
  HashGroup group;
  group.hash = std::move(hash);
  group.members.reserve(captures.size());
  for (const Capture* capture : captures) {
    group.members.push_back(HashGroupMember{capture->id, capture->file_size, capture->modified_at});
  }
  group.file_size = group.members.front().file_size;
  return group;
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

bool group_comes_first(const HashGroup& a, const HashGroup& b) {
  const uint64_t wasted_a = (a.members.size() - 1) * a.file_size;
  const uint64_t wasted_b = (b.members.size() - 1) * b.file_size;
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

  // The cache stays untouched until the candidates are grouped, so the hashes viewed here stay put; new
  // hashes live in `fresh` (reserved, so they never move) until they go into the cache.
  std::vector<std::pair<const Capture*, std::string>> fresh;
  std::vector<std::pair<std::string_view, const Capture*>> by_hash;
  for (auto run = by_size.begin(); run != by_size.end();) {
    auto run_end = std::find_if(run, by_size.end(), [&](const auto& entry) { return entry.first != run->first; });
    if (run_end - run >= 2) {
      for (; run != run_end; ++run) {
        const Capture* capture = run->second;
        ++stats.candidates;
        auto cached = cache.entries.find(capture->id);
        if (cached != cache.entries.end() && cached->second.file_size == capture->file_size &&
            cached->second.modified_at == capture->modified_at) {
          ++stats.from_cache;
          by_hash.emplace_back(cached->second.hash, capture);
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
        fresh.emplace_back(capture, std::move(hashed.hex));
        by_hash.emplace_back(fresh.back().second, capture);
      }
    }
    run = run_end;
  }

  std::sort(by_hash.begin(), by_hash.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const Capture*> members;
  for (auto run = by_hash.begin(); run != by_hash.end();) {
    auto run_end = std::find_if(run, by_hash.end(), [&](const auto& entry) { return entry.first != run->first; });
    if (run_end - run >= 2) {
      members.clear();
      for (auto member = run; member != run_end; ++member) members.push_back(member->second);
      result.groups.push_back(build_group(std::string(run->first), members));
    }
    run = run_end;
  }
  std::sort(result.groups.begin(), result.groups.end(), group_comes_first);

  for (auto& [capture, hash] : fresh) {
    cache.entries.insert_or_assign(capture->id,
                                   HashCacheEntry{std::move(hash), capture->file_size, capture->modified_at});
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
      finished();
    }).detach();
  } catch (...) {
    finished();
    throw;
  }
}

}  // namespace glimbra::duplicates
