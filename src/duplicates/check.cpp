#include "duplicates/check.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <unordered_set>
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

HashGroup build_group(const std::string& hash, std::vector<const Capture*>& captures) {
  std::sort(captures.begin(), captures.end(), member_comes_first);
  HashGroup group;
  group.hash = hash;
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

  std::unordered_map<uint64_t, std::vector<const Capture*>> by_size;
  for (const auto& list : lists) {
    for (const Capture& capture : list->captures) {
      ++stats.captures;
      if (capture.file_size == 0) continue;
      if (capture.is_offline) {
        ++stats.online_only;
        continue;
      }
      by_size[capture.file_size].push_back(&capture);
    }
  }

  std::unordered_map<std::string, std::vector<const Capture*>> by_hash;
  for (const auto& [size, captures] : by_size) {
    if (captures.size() < 2) continue;
    for (const Capture* capture : captures) {
      ++stats.candidates;
      auto cached = cache.entries.find(capture->id);
      if (cached != cache.entries.end() && cached->second.file_size == capture->file_size &&
          cached->second.modified_at == capture->modified_at) {
        ++stats.from_cache;
        by_hash[cached->second.hash].push_back(capture);
        continue;
      }
      FileHash hashed = hasher.hash_file(capture->path, capture->file_size, capture->modified_at);
      if (hashed.outcome == HashOutcome::online_only) {
        ++stats.online_only;
        continue;
      }
      if (hashed.outcome == HashOutcome::unreadable) {
        ++stats.unreadable;
        continue;
      }
      ++stats.hashed;
      by_hash[hashed.hex].push_back(capture);
      cache.entries.insert_or_assign(capture->id,
                                     HashCacheEntry{std::move(hashed.hex), capture->file_size, capture->modified_at});
      cache.changed = true;
    }
  }

  for (auto& [hash, captures] : by_hash) {
    if (captures.size() >= 2) result.groups.push_back(build_group(hash, captures));
  }
  std::sort(result.groups.begin(), result.groups.end(), group_comes_first);

  std::unordered_set<std::string_view> present;
  for (const auto& list : lists) {
    for (const Capture& capture : list->captures) present.insert(capture.id);
  }
  const std::size_t removed =
      std::erase_if(cache.entries, [&](const auto& entry) { return !present.contains(entry.first); });
  if (removed > 0) cache.changed = true;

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
      run_duplicates_check(job);
      finished();
    }).detach();
  } catch (...) {
    finished();
    throw;
  }
}

}  // namespace glimbra::duplicates
