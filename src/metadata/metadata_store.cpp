#include "metadata/metadata_store.h"

#include <algorithm>

#include "platform/threads.h"

namespace glimbra {

namespace {

using Clock = std::chrono::steady_clock;

// Writes the maps as `generation` unless the file already holds it or a newer one. Call with
// `store.write_mutex` held. True when the file now holds that generation or a newer one.
bool write_generation(MetadataStore& store, std::uint64_t generation, const CaptureRecords& captures,
                      const ProjectLooks& projects) {
  if (generation <= store.written_generation.load()) return true;
  try {
    if (write_metadata_store(store.path, captures, projects)) return false;
  } catch (...) {
    return false;
  }
  store.written_generation.store(generation);
  return true;
}

template <class Map>
std::optional<std::string> carry_entry(MetadataStore& store, Map MetadataStore::*map, const std::string& old_id,
                                       const std::string& new_id) {
  if (auto problem = ensure_metadata_loaded(store)) return problem;
  std::lock_guard lock(store.mutex);
  auto& entries = store.*map;
  auto node = entries.extract(old_id);
  if (node.empty()) return std::nullopt;
  entries.insert_or_assign(new_id, std::move(node.mapped()));
  mark_metadata_changed(store);
  return std::nullopt;
}

}  // namespace

MetadataStore::MetadataStore(std::filesystem::path path_in, std::shared_ptr<SaverTiming> timing_in)
    : path(std::move(path_in)), timing(std::move(timing_in)), last_change(timing->now()) {}

MetadataStoreHandle::~MetadataStoreHandle() { release_metadata_saver(*this); }

MetadataStoreHandle open_metadata_store(const std::filesystem::path& path, std::shared_ptr<SaverTiming> timing) {
  auto store = std::make_shared<MetadataStore>(path, std::move(timing));
  auto loaded = load_metadata_store(path);
  if (auto* maps = std::get_if<MetadataMaps>(&loaded)) {
    store->captures = std::move(maps->captures);
    store->projects = std::move(maps->projects);
  } else {
    store->read_problem = std::get<StoreProblem>(loaded);
  }
  MetadataStoreHandle handle;
  handle.path = path;
  handle.store = store;
  handle.saver = platform::spawn_named_thread("metadata-save", [store] { metadata_saver(store); });
  return handle;
}

std::optional<std::string> ensure_metadata_loaded(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  if (!store.read_problem) return std::nullopt;
  auto loaded = load_metadata_store(store.path);
  if (auto* maps = std::get_if<MetadataMaps>(&loaded)) {
    store.captures = std::move(maps->captures);
    store.projects = std::move(maps->projects);
    store.read_problem.reset();
    return std::nullopt;
  }
  store.read_problem = std::get<StoreProblem>(loaded);
  return read_problem_text(kMetadataNoun, *store.read_problem);
}

std::optional<StoreProblem> metadata_read_problem(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  return store.read_problem;
}

CaptureMetadata metadata_get(MetadataStore& store, const std::string& id) {
  ensure_metadata_loaded(store);
  std::lock_guard lock(store.mutex);
  const auto found = store.captures.find(id);
  return found == store.captures.end() ? CaptureMetadata{} : found->second;
}

CaptureRecords metadata_all_records(MetadataStore& store) {
  ensure_metadata_loaded(store);
  std::lock_guard lock(store.mutex);
  return store.captures;
}

void mark_metadata_changed(MetadataStore& store) {
  store.dirty = true;
  store.last_change = store.timing->now();
  ++store.generation;
  store.change_counter.fetch_add(1);
  store.timing->wake_all(store.change_counter);
}

std::optional<std::string> update_capture_metadata(MetadataStore& store, const std::string& id,
                                                   const std::function<void(CaptureMetadata&)>& change) {
  if (auto problem = ensure_metadata_loaded(store)) return problem;
  std::lock_guard lock(store.mutex);
  const auto found = store.captures.find(id);
  const CaptureMetadata current = found == store.captures.end() ? CaptureMetadata{} : found->second;
  CaptureMetadata changed = current;
  change(changed);
  changed = normalize_tags(std::move(changed));
  if (changed == current) return std::nullopt;
  if (is_empty_record(changed)) {
    store.captures.erase(id);
  } else {
    store.captures.insert_or_assign(id, std::move(changed));
  }
  mark_metadata_changed(store);
  return std::nullopt;
}

MetadataSetOutcome metadata_set_one(MetadataStore& store, const std::string& id, CaptureMetadata record) {
  if (auto problem = ensure_metadata_loaded(store)) return {std::nullopt, std::move(*problem)};
  CaptureMetadata wanted = normalize_tags(std::move(record));
  std::lock_guard lock(store.mutex);
  const auto found = store.captures.find(id);
  if (found == store.captures.end()) {
    wanted.appliedRuleIDs.clear();
    wanted.strandedCopy.clear();
    if (is_empty_record(wanted)) return {std::move(wanted), {}};
    store.captures.emplace(id, wanted);
  } else {
    wanted.appliedRuleIDs = found->second.appliedRuleIDs;
    wanted.strandedCopy = found->second.strandedCopy;
    if (wanted == found->second) return {std::move(wanted), {}};
    if (is_empty_record(wanted)) {
      store.captures.erase(found);
    } else {
      found->second = wanted;
    }
  }
  mark_metadata_changed(store);
  return {std::move(wanted), {}};
}

void metadata_add_applied_rules(MetadataStore& store, const std::string& id, const std::vector<std::string>& rule_ids) {
  if (rule_ids.empty()) return;
  update_capture_metadata(store, id, [&](CaptureMetadata& record) {
    for (const std::string& rule_id : rule_ids) {
      auto& applied = record.appliedRuleIDs;
      if (std::find(applied.begin(), applied.end(), rule_id) == applied.end()) applied.push_back(rule_id);
    }
  });
}

void forget_capture_metadata(MetadataStore& store, const std::string& id) {
  update_capture_metadata(store, id, [](CaptureMetadata& record) { record = CaptureMetadata{}; });
}

std::optional<std::string> set_project_appearance(MetadataStore& store, const std::string& project_id,
                                                  const std::optional<ProjectAppearance>& look) {
  if (auto problem = ensure_metadata_loaded(store)) return problem;
  std::lock_guard lock(store.mutex);
  if (!look) {
    if (store.projects.erase(project_id) > 0) mark_metadata_changed(store);
    return std::nullopt;
  }
  ProjectAppearance normalized = normalize_appearance_name(*look);
  const auto found = store.projects.find(project_id);
  if (found != store.projects.end() && found->second == normalized) return std::nullopt;
  store.projects.insert_or_assign(project_id, std::move(normalized));
  mark_metadata_changed(store);
  return std::nullopt;
}

ProjectLooks project_appearances_snapshot(MetadataStore& store) {
  ensure_metadata_loaded(store);
  std::lock_guard lock(store.mutex);
  return store.projects;
}

std::optional<std::string> carry_capture_metadata(MetadataStore& store, const std::string& old_id,
                                                  const std::string& new_id) {
  return carry_entry(store, &MetadataStore::captures, old_id, new_id);
}

std::optional<std::string> carry_project_appearance(MetadataStore& store, const std::string& old_id,
                                                    const std::string& new_id) {
  return carry_entry(store, &MetadataStore::projects, old_id, new_id);
}

void flush_metadata_if_dirty(MetadataStore& store) {
  std::lock_guard lock(store.mutex);
  if (store.read_problem) return;
  // Waiting for the write lock also waits out a write the saver has in flight; the generations then tell
  // whether that write already holds everything in memory.
  std::lock_guard write_lock(store.write_mutex);
  if (write_generation(store, store.generation, store.captures, store.projects)) store.dirty = false;
}

void stop_metadata_saver(MetadataStore& store) {
  flush_metadata_if_dirty(store);
  std::lock_guard lock(store.mutex);
  store.stop = true;
  store.change_counter.fetch_add(1);
  store.timing->wake_all(store.change_counter);
}

void release_metadata_saver(MetadataStoreHandle& handle) {
  if (handle.store) stop_metadata_saver(*handle.store);
  if (handle.saver.joinable()) handle.saver.join();
  handle.store.reset();
}

void metadata_saver(std::shared_ptr<MetadataStore> shared) {
  MetadataStore& store = *shared;
  std::unique_lock lock(store.mutex);
  for (;;) {
    if (store.stop) return;
    std::optional<std::chrono::milliseconds> timeout;
    if (store.dirty && store.read_problem) {
      store.dirty = false;
    } else if (store.dirty) {
      const auto elapsed = std::max(Clock::duration::zero(), store.timing->now() - store.last_change);
      if (elapsed >= kMetadataQuietPeriod) {
        const CaptureRecords captures = store.captures;
        const ProjectLooks projects = store.projects;
        const std::uint64_t generation = store.generation;
        store.dirty = false;
        lock.unlock();
        bool written;
        {
          std::lock_guard write_lock(store.write_mutex);
          written = write_generation(store, generation, captures, projects);
        }
        lock.lock();
        if (!written && store.generation > store.written_generation.load()) {
          store.dirty = true;
          store.last_change = store.timing->now();
        }
        continue;
      }
      timeout = std::chrono::ceil<std::chrono::milliseconds>(kMetadataQuietPeriod - elapsed);
    }
    const std::uint32_t seen = store.change_counter.load();
    lock.unlock();
    store.timing->wait(store.change_counter, seen, timeout);
    lock.lock();
  }
}

}  // namespace glimbra
