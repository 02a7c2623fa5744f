#include "library/scan_pass.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "index/capture_id.h"
#include "platform/path_text.h"
#include "platform/threads.h"

namespace glimbra::library {

namespace {

using index::CaptureCandidate;
using platform::DirectoryEntry;
using platform::EntryKind;

bool wants_capture_id(std::string_view name, EntryKind kind) {
  return kind == EntryKind::file && !name.empty() && name[0] != '.' && index::capture_format_of(name).has_value();
}

bool wants_capture_or_project_id(std::string_view name, EntryKind kind) {
  if (kind == EntryKind::folder) return !name.empty() && name[0] != '.';
  return wants_capture_id(name, kind);
}

std::string entry_id(bool file_ids, uint64_t serial, const DirectoryEntry& entry, const std::string& path) {
  if (file_ids && entry.file_id) return platform::file_id_text(serial, *entry.file_id);
  return index::path_hash_id(platform::path_to_string_lossy(path));
}

// Gives every candidate its id; a repeated text (hard links, a handle that could not be read) falls back to the
// path hash, and a hash that still repeats is salted, so no pass ever gives two captures one id.
std::vector<std::string> assign_ids(const std::vector<CaptureCandidate>& candidates, bool file_ids, uint64_t serial) {
  std::vector<std::string> ids;
  ids.reserve(candidates.size());
  std::unordered_set<std::string> given;
  given.reserve(candidates.size());
  for (const CaptureCandidate& c : candidates) {
    std::string id = entry_id(file_ids, serial, c.entry, c.path);
    if (given.count(id) != 0) {
      const std::string text = platform::path_to_string_lossy(c.path);
      id = index::path_hash_id(text);
      for (unsigned salt = 1; given.count(id) != 0; ++salt) id = index::path_hash_id(text + '\0' + std::to_string(salt));
    }
    given.insert(id);
    ids.push_back(std::move(id));
  }
  return ids;
}

// Probes the listed positions on up to `max_workers` threads, each taking one contiguous run.
void probe_positions(const std::vector<size_t>& positions, const std::vector<CaptureCandidate>& candidates,
                     const LibraryOptions& options, std::vector<index::ProbeResult>& results) {
  const size_t n = positions.size();
  if (n == 0) return;
  const unsigned processors = std::thread::hardware_concurrency();
  const size_t workers = std::min<size_t>({processors == 0 ? 4 : processors, options.max_probe_workers, n});
  const size_t chunk = (n + workers - 1) / workers;
  auto probe_run = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const CaptureCandidate& c = candidates[positions[i]];
      try {
        results[positions[i]] = options.probe(c.path, c.format);
      } catch (...) {
        results[positions[i]] = index::ProbeResult{};
      }
    }
  };
  std::vector<std::thread> threads;
  size_t begin = 0;
  for (; begin < n; begin += chunk) {
    const size_t end = std::min(n, begin + chunk);
    try {
      threads.push_back(platform::spawn_named_thread("library-probe", [&probe_run, begin, end] { probe_run(begin, end); }));
    } catch (const std::system_error&) {
      break;
    }
  }
  // Runs that got no thread are probed here.
  probe_run(begin, n);
  for (auto& t : threads) t.join();
}

}  // namespace

std::string join_path(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool is_skipped_entry(const DirectoryEntry& entry) {
  if (entry.name.empty() || entry.name[0] == '.') return true;
  if (entry.is_mount_root) return true;
  return entry.kind != EntryKind::file && entry.kind != EntryKind::folder;
}

void walk_project_folder(const std::string& folder, const std::string& project_name, bool with_file_ids,
                         std::vector<CaptureCandidate>& candidates, uint64_t& bytes) {
  const auto listing = platform::read_directory_entries(folder, with_file_ids ? wants_capture_id : nullptr);
  if (listing.error != 0) return;
  for (const DirectoryEntry& e : listing.entries) {
    if (is_skipped_entry(e)) continue;
    std::string path = join_path(folder, e.name);
    if (e.kind == EntryKind::folder) {
      walk_project_folder(path, project_name, with_file_ids, candidates, bytes);
      continue;
    }
    bytes += static_cast<uint64_t>(std::max<int64_t>(e.allocated_size, 0));
    if (const auto format = index::capture_format_of(e.name)) {
      candidates.push_back(CaptureCandidate{std::move(path), e, project_name, *format});
    }
  }
}

bool LibrarySnapshot::same_content(const LibrarySnapshot& other) const {
  return folder_bytes == other.folder_bytes && identity == other.identity && captures == other.captures &&
         projects == other.projects;
}

PassOutcome run_scan_pass(const std::string& root, bool flat, const LibraryOptions& options, const ProbeCache& cache) {
  PassOutcome outcome;
  const platform::FolderStatus status = platform::probe_folder(root);
  if (status != platform::FolderStatus::available) {
    outcome.failure = status;
    return outcome;
  }
  const auto volume = options.volume_identity(root);
  const bool file_ids = volume && platform::supports_file_ids(volume->file_system);
  const uint64_t serial = volume ? volume->serial : 0;

  const auto listing = platform::read_directory_entries(
      root, file_ids ? (flat ? wants_capture_id : wants_capture_or_project_id) : nullptr);
  if (listing.error != 0) {
    outcome.failure = platform::FolderStatus::unreadable;
    return outcome;
  }

  std::vector<CaptureCandidate> candidates;
  std::vector<LibraryProject> projects;
  uint64_t bytes = 0;
  for (const DirectoryEntry& e : listing.entries) {
    if (is_skipped_entry(e)) continue;
    std::string path = join_path(root, e.name);
    if (e.kind == EntryKind::folder) {
      if (flat) continue;
      const std::string name = platform::path_to_string_lossy(e.name);
      walk_project_folder(path, name, file_ids, candidates, bytes);
      projects.push_back(LibraryProject{entry_id(file_ids, serial, e, path), name, platform::path_to_string_lossy(path),
                                        0, e.created_at, e.modified_at});
      continue;
    }
    bytes += static_cast<uint64_t>(std::max<int64_t>(e.allocated_size, 0));
    const auto format = index::capture_format_of(e.name);
    if (!format || (flat && *format == index::CaptureFormat::pdf)) continue;
    candidates.push_back(CaptureCandidate{std::move(path), e, std::nullopt, *format});
  }

  const std::vector<std::string> ids = assign_ids(candidates, file_ids, serial);

  std::vector<index::ProbeResult> results(candidates.size());
  std::vector<bool> online_only(candidates.size());
  std::vector<size_t> to_probe;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const CaptureCandidate& c = candidates[i];
    online_only[i] = options.is_online_only(c.entry);
    const auto cached = cache.find(ids[i]);
    if (cached != cache.end() && cached->second.size == c.entry.size && cached->second.modified_at == c.entry.modified_at) {
      results[i] = cached->second.result;
    } else if (!online_only[i]) {
      to_probe.push_back(i);
    }
  }
  probe_positions(to_probe, candidates, options, results);

  auto snapshot = std::make_shared<LibrarySnapshot>();
  snapshot->captures.reserve(candidates.size());
  std::unordered_map<std::string, uint64_t> per_project;
  for (size_t i = 0; i < candidates.size(); ++i) {
    const CaptureCandidate& c = candidates[i];
    if (!online_only[i]) outcome.cache.emplace(ids[i], ProbeCacheEntry{c.entry.size, c.entry.modified_at, results[i]});
    if (c.project_name) ++per_project[*c.project_name];
    snapshot->captures.push_back(index::build_capture_record(c, ids[i], results[i], online_only[i]));
  }
  for (LibraryProject& p : projects) {
    const auto it = per_project.find(p.name);
    p.capture_count = it == per_project.end() ? 0 : it->second;
  }
  std::stable_sort(snapshot->captures.begin(), snapshot->captures.end(),
                   [](const index::Capture& a, const index::Capture& b) { return a.id < b.id; });
  snapshot->projects = std::move(projects);
  snapshot->folder_bytes = bytes;
  snapshot->identity = file_ids ? IdentityForm::file_id : IdentityForm::path;
  outcome.snapshot = std::move(snapshot);
  return outcome;
}

}  // namespace glimbra::library
