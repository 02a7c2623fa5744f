#include "library/scan_pass.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "index/capture_id.h"
#include "library/parallel.h"
#include "text/utf8.h"

namespace glimbra::library {

namespace {

using index::CaptureCandidate;
using platform::DirectoryEntry;
using platform::EntryKind;

constexpr size_t kMaxScanThreads = 8;
// Loose files of the folder are handed to the workers in runs of this many.
constexpr size_t kLooseRun = 256;

// The lossy text of raw path bytes (malformed UTF-8 as U+FFFD), without building a std::filesystem::path.
std::string lossy(const std::string& raw) { return utf8::make_valid(raw); }

bool wants_capture_id(std::string_view name, EntryKind kind) {
  return kind == EntryKind::file && !name.empty() && name[0] != '.' && index::capture_format_of(name).has_value();
}

bool wants_capture_or_project_id(std::string_view name, EntryKind kind) {
  if (kind == EntryKind::folder) return !name.empty() && name[0] != '.';
  return wants_capture_id(name, kind);
}

std::string entry_id(bool file_ids, uint64_t serial, const DirectoryEntry& entry, const std::string& path) {
  if (file_ids && entry.file_id) return platform::file_id_text(serial, *entry.file_id);
  return index::path_hash_id(lossy(path));
}

// One piece of a pass for a worker: a project folder to walk, or a run of loose files; either way a contiguous run
// of the pass's candidates, which the worker then identifies, probes when needed and turns into records.
struct Job {
  std::string project_path;  // empty for a run of loose files
  std::string project_name;
  std::vector<CaptureCandidate> candidates;
  uint64_t bytes = 0;
  std::vector<index::Capture> records;
};

struct PassContext {
  const LibraryOptions& options;
  const LibrarySnapshot* previous;
  bool file_ids;
  uint64_t serial;
};

void run_job(const PassContext& pass, Job& job) {
  if (!job.project_path.empty()) {
    walk_project_folder(job.project_path, job.project_name, pass.file_ids, job.candidates, job.bytes);
  }
  job.records.reserve(job.candidates.size());
  for (const CaptureCandidate& c : job.candidates) {
    std::string id = entry_id(pass.file_ids, pass.serial, c.entry, c.path);
    const bool online_only = pass.options.is_online_only(c.entry);
    // An unchanged file (same id, size and modification time, not online only then, and probed in full) keeps its
    // probe fields; an online-only file is never opened.
    index::ProbeResult result;
    const index::Capture* before = capture_index_lookup(pass.previous, id);
    if (before != nullptr && !before->is_offline && !before->reprobe && c.entry.size >= 0 &&
        before->file_size == static_cast<uint64_t>(c.entry.size) && before->modified_at == c.entry.modified_at) {
      result = index::probe_result_of(*before);
    } else if (!online_only) {
      try {
        result = pass.options.probe(c.path, c.format);
      } catch (...) {
        result = index::ProbeResult{};
      }
    }
    job.records.push_back(index::build_capture_record(c, std::move(id), std::move(result), online_only));
  }
}

// Runs the jobs on at most `threads` workers, each taking the next job not yet taken.
void run_jobs(const PassContext& pass, std::vector<Job>& jobs, size_t threads) {
  std::atomic<size_t> next{0};
  for_each_run(std::min(threads, jobs.size()), threads, [&](size_t, size_t) {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      try {
        run_job(pass, jobs[i]);
      } catch (...) {
        // Out of memory in one folder: it contributes what it had.
      }
    }
  });
}

// Orders the records by id bytes (stable: among equal ids the first in candidate order comes first) and makes every
// id unique: a repeated file-id text (hard links to one file, a handle that could not be read) is replaced by the
// path hash, and a hash that still repeats is salted.
std::vector<index::Capture*> unique_ids_in_order(std::vector<Job>& jobs) {
  std::vector<index::Capture*> order;
  for (Job& job : jobs) {
    for (index::Capture& record : job.records) order.push_back(&record);
  }
  const auto by_id = [](const index::Capture* a, const index::Capture* b) { return a->id < b->id; };
  std::stable_sort(order.begin(), order.end(), by_id);
  std::vector<size_t> repeats;  // positions in candidate order
  for (size_t k = 1; k < order.size(); ++k) {
    if (order[k]->id == order[k - 1]->id) repeats.push_back(k);
  }
  if (repeats.empty()) return order;
  // Rare: re-issue the repeats, in candidate order, against the set of all ids given.
  std::vector<index::Capture*> repeated;
  for (const size_t k : repeats) repeated.push_back(order[k]);
  std::vector<index::Capture*> candidate_order;
  for (Job& job : jobs) {
    for (index::Capture& record : job.records) candidate_order.push_back(&record);
  }
  std::unordered_set<std::string> given;
  for (const index::Capture* c : order) given.insert(c->id);
  for (index::Capture* c : candidate_order) {
    if (std::find(repeated.begin(), repeated.end(), c) == repeated.end()) continue;
    std::string id = index::path_hash_id(c->path);
    for (unsigned salt = 1; given.count(id) != 0; ++salt) id = index::path_hash_id(c->path + '\0' + std::to_string(salt));
    given.insert(id);
    c->id = std::move(id);
  }
  order = std::move(candidate_order);
  std::stable_sort(order.begin(), order.end(), by_id);
  return order;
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

PassOutcome run_scan_pass(const std::string& root, bool flat, const LibraryOptions& options,
                          const LibrarySnapshot* previous) {
  PassOutcome outcome;
  const platform::FolderStatus status = platform::probe_folder(root);
  if (status != platform::FolderStatus::available) {
    outcome.failure = status;
    return outcome;
  }
  const auto volume = options.volume_identity(root);
  const bool file_ids = volume && platform::supports_file_ids(volume->file_system);
  const uint64_t serial = volume ? volume->serial : 0;

  const size_t threads = std::min(scan_threads(kMaxScanThreads), static_cast<size_t>(options.max_probe_workers));
  auto listing = platform::read_directory_entries(
      root, file_ids ? (flat ? wants_capture_id : wants_capture_or_project_id) : nullptr, threads);
  if (listing.error != 0) {
    outcome.failure = platform::FolderStatus::unreadable;
    return outcome;
  }

  // Jobs in candidate order: runs of loose files, and each project folder where it stands in the listing.
  std::vector<Job> jobs;
  std::vector<LibraryProject> projects;
  uint64_t bytes = 0;
  const auto loose_run = [&]() -> Job& {
    if (jobs.empty() || !jobs.back().project_path.empty() || jobs.back().candidates.size() >= kLooseRun) {
      jobs.emplace_back();
    }
    return jobs.back();
  };
  for (DirectoryEntry& e : listing.entries) {
    if (is_skipped_entry(e)) continue;
    std::string path = join_path(root, e.name);
    if (e.kind == EntryKind::folder) {
      if (flat) continue;
      std::string name = lossy(e.name);
      projects.push_back(
          LibraryProject{entry_id(file_ids, serial, e, path), name, lossy(path), 0, e.created_at, e.modified_at});
      Job& job = jobs.emplace_back();
      job.project_path = std::move(path);
      job.project_name = std::move(name);
      continue;
    }
    bytes += static_cast<uint64_t>(std::max<int64_t>(e.allocated_size, 0));
    const auto format = index::capture_format_of(e.name);
    if (!format || (flat && *format == index::CaptureFormat::pdf)) continue;
    loose_run().candidates.push_back(CaptureCandidate{std::move(path), std::move(e), std::nullopt, *format});
  }

  const PassContext pass{options, previous, file_ids, serial};
  run_jobs(pass, jobs, threads);

  const std::vector<index::Capture*> order = unique_ids_in_order(jobs);
  auto snapshot = std::make_shared<LibrarySnapshot>();
  snapshot->captures.reserve(order.size());
  std::unordered_map<std::string, uint64_t> per_project;
  for (index::Capture* c : order) {
    if (c->project_name) ++per_project[*c->project_name];
    snapshot->captures.push_back(std::move(*c));
  }
  for (const Job& job : jobs) bytes += job.bytes;
  for (LibraryProject& p : projects) {
    const auto it = per_project.find(p.name);
    p.capture_count = it == per_project.end() ? 0 : it->second;
  }
  snapshot->projects = std::move(projects);
  snapshot->folder_bytes = bytes;
  snapshot->identity = file_ids ? IdentityForm::file_id : IdentityForm::path;
  outcome.snapshot = std::move(snapshot);
  return outcome;
}

}  // namespace glimbra::library
