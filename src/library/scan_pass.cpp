#include "library/scan_pass.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "index/capture_id.h"
#include "library/parallel.h"
#include "platform/file_copy.h"
#include "platform/item_identity.h"
#include "text/utf8.h"

namespace glimbra::library {

namespace {

using index::CaptureCandidate;
using platform::DirectoryEntry;
using platform::EntryKind;

constexpr size_t kMaxScanThreads = 8;
// Capture files are handed to the workers in runs of this many, so one large folder keeps every worker busy.
constexpr size_t kRun = 32;
// PDF files go in runs to threads of their own: each run goes to one PDF helper, which answers its files back to
// back, and meanwhile the workers go on with the images.
constexpr size_t kPdfRun = 16;
// Each PDF thread holds a helper of its own, and starting one costs about as much processor time as a few hundred
// answers: two keep up with the images in a mixed folder. A worker with nothing else to do helps only while this
// many runs wait, when a helper more pays for its start.
constexpr size_t kPdfThreads = 2;
constexpr size_t kPdfBacklogForHelp = 16;
// Folders are listed ahead of the probing only while few runs wait, so a pass never holds the whole folder's
// listing at once.
constexpr size_t kRunsAheadPerThread = 4;
// A PDF thread with no PDF files to read lists folders further ahead: the PDF files are found sooner, and their
// helpers are at work while the workers are busy with the images.
constexpr size_t kRunsAheadForPdfThreads = 16;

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
  return index::path_hash_id(path);
}

// The steady clock now, as capture records keep the moment a file was first listed as it is.
int64_t steady_now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A hidden copy that a move killed half-way left is removed when a scan meets it (a copy this process is
// making stays).
void clear_stale_copy(const std::string& folder, const DirectoryEntry& entry) {
  if (entry.kind == EntryKind::file) platform::remove_stale_copy(folder, entry.name);
}

// A folder the pass lists: the root, a project folder or a folder below one.
struct Folder {
  const Folder* parent = nullptr;  // none for the root
  uint32_t position = 0;           // in the parent's listing
  std::string path;
  index::Shared<std::string> project;
  std::string project_bytes;  // the project folder's name as listed; none for the root
};

// A capture of the pass and where it stands in the listing order, which decides between repeated ids.
struct Found {
  CapturePtr record;
  const Folder* folder = nullptr;
  uint32_t position = 0;
  bool several_names = false;  // its file has other names (hard links), which another library may list
};

// Capture files of one folder, in listing order.
struct Run {
  const Folder* folder = nullptr;
  std::vector<CaptureCandidate> candidates;
  std::vector<uint32_t> positions;
};

// One piece of work: a folder to list, or a run of files to identify, probe and turn into records.
struct Task {
  const Folder* list = nullptr;
  Run run;
};

// The runs a folder's listing is filling: images and PDF files apart.
struct PendingRuns {
  Run images;
  Run pdfs;
};

// What one worker gathered; the workers' parts are put together when all are done.
struct WorkerPart {
  std::vector<Found> found;
  platform::KnownFileIds known_ids;
  uint64_t bytes = 0;
  std::unordered_map<std::string_view, uint64_t> per_project;  // by the project folder's name as listed
};

// Whether `a` comes before `b` in listing order: the root's listing, each folder's captures where it stands.
bool listed_before(const Found& a, const Found& b) {
  const auto trail = [](const Found& f) {
    std::vector<uint32_t> positions{f.position};
    for (const Folder* d = f.folder; d->parent != nullptr; d = d->parent) positions.push_back(d->position);
    std::reverse(positions.begin(), positions.end());
    return positions;
  };
  return trail(a) < trail(b);
}

bool id_order(const Found& a, const Found& b) {
  const int c = a.record->id.compare(b.record->id);
  return c != 0 ? c < 0 : listed_before(a, b);
}

class Pass {
 public:
  Pass(const LibraryOptions& options, const LibrarySnapshot* probe_cache, const LibrarySnapshot* current,
       const EarlierIds* earlier, const std::string& root, bool file_ids, uint64_t serial, size_t threads,
       const platform::KnownFileIds* known_ids, uint64_t holder)
      : options_(options),
        probe_cache_(probe_cache),
        current_(current),
        earlier_(earlier),
        root_(root),
        file_ids_(file_ids),
        serial_(serial),
        threads_(threads),
        known_ids_(known_ids),
        holder_(holder),
        path_ids_before_(path_ids_of(current)) {}

  Folder& add_folder(const Folder* parent, uint32_t position, std::string path, index::Shared<std::string> project,
                     std::string project_bytes) {
    std::lock_guard lock(mutex_);
    return all_folders_.emplace_back(
        Folder{parent, position, std::move(path), std::move(project), std::move(project_bytes)});
  }

  void push_listing(const Folder& folder) {
    {
      std::lock_guard lock(mutex_);
      to_list_.push_back(&folder);
    }
    work_ready_.notify_one();
  }

  void push_run(Run run, bool pdf) {
    if (run.candidates.empty()) return;
    bool backlog = false;
    {
      std::lock_guard lock(mutex_);
      (pdf ? pdf_runs_ : runs_).push_back(std::move(run));
      backlog = pdf && pdf_runs_.size() >= kPdfBacklogForHelp;
    }
    (pdf ? pdf_ready_ : work_ready_).notify_one();
    if (backlog) work_ready_.notify_one();
  }

  static PendingRuns pending_runs(const Folder& folder) { return PendingRuns{{&folder, {}, {}}, {&folder, {}, {}}}; }

  // Adds a capture file to the folder's pending run of its kind, handing the run over when it is full.
  void add_candidate(PendingRuns& pending, CaptureCandidate candidate, uint32_t position) {
    const bool pdf = candidate.format == index::CaptureFormat::pdf;
    Run& run = pdf ? pending.pdfs : pending.images;
    run.candidates.push_back(std::move(candidate));
    run.positions.push_back(position);
    if (run.candidates.size() >= (pdf ? kPdfRun : kRun)) push_run(std::exchange(run, Run{run.folder, {}, {}}), pdf);
  }

  void flush(PendingRuns& pending) {
    push_run(std::move(pending.images), false);
    push_run(std::move(pending.pdfs), true);
  }

  void add_bytes(uint64_t bytes) { root_bytes_ += bytes; }

  // The file ids the pass read, for the next pass; taken once the workers are done.
  platform::KnownFileIds take_known_ids(platform::KnownFileIds root) {
    std::vector<platform::KnownFileIds> parts;
    for (WorkerPart& part : parts_) parts.push_back(std::move(part.known_ids));
    root.seal(parts);
    return root;
  }

  // Runs the queue on all workers until no work is left and none is under way; PDF files get threads of their
  // own when there are any.
  void run() {
    size_t pdf_threads = 0;
    {
      std::lock_guard lock(mutex_);
      if (!pdf_runs_.empty() || !to_list_.empty()) pdf_threads = std::min(threads_, kPdfThreads);
    }
    parts_.resize(threads_ + pdf_threads);
    run_workers(threads_ + pdf_threads, [this](size_t worker) { work(parts_[worker], worker >= threads_); });
  }

  // The records sorted by id, every id given once, and the pass's byte total and capture counts per project; `claims`
  // gets the file ids this library gives names of files that have other names.
  std::vector<CapturePtr> records(uint64_t& bytes, std::unordered_map<std::string, uint64_t>& per_project,
                                  std::vector<FileIdClaim>& claims) {
    std::vector<Found> order;
    bytes = root_bytes_;
    for (WorkerPart& part : parts_) {
      bytes += part.bytes;
      for (const auto& [name, count] : part.per_project) per_project[std::string(name)] += count;
      // Each part is sorted already; merging keeps the whole in order.
      const size_t middle = order.size();
      order.insert(order.end(), std::make_move_iterator(part.found.begin()), std::make_move_iterator(part.found.end()));
      std::inplace_merge(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(middle), order.end(), id_order);
      part = WorkerPart{};
    }
    give_path_ids(order, names_without_the_file_id(order, claims));
    std::vector<CapturePtr> out;
    out.reserve(order.size());
    for (Found& f : order) out.push_back(std::move(f.record));
    return out;
  }

 private:
  // Takes the next piece of work for a worker (pdf_only: a thread of the PDF files), or none when the pass is done.
  // Listing comes first while few runs wait, and always when none does: it is what makes work for idle workers. A
  // PDF thread lists only while it has no PDF run to read, and further ahead.
  bool take(Task& task, bool pdf_only) {
    std::unique_lock lock(mutex_);
    for (;;) {
      const bool list_next =
          !to_list_.empty() && (pdf_only ? pdf_runs_.empty() && runs_.size() < kRunsAheadForPdfThreads * threads_
                                         : runs_.empty() || runs_.size() < kRunsAheadPerThread * threads_);
      if (list_next) {
        task = Task{to_list_.front(), {}};
        to_list_.pop_front();
      } else if (!pdf_only && !runs_.empty()) {
        task = Task{nullptr, std::move(runs_.front())};
        runs_.pop_front();
      } else if (!pdf_runs_.empty() && (pdf_only || pdf_runs_.size() >= kPdfBacklogForHelp)) {
        task = Task{nullptr, std::move(pdf_runs_.front())};
        pdf_runs_.pop_front();
      } else if (busy_ == 0 && to_list_.empty() && runs_.empty() && (pdf_only || pdf_runs_.empty())) {
        return false;
      } else {
        (pdf_only ? pdf_ready_ : work_ready_).wait(lock);
        continue;
      }
      ++busy_;
      return true;
    }
  }

  void work(WorkerPart& part, bool pdf_only) {
    for (Task task; take(task, pdf_only);) {
      try {
        if (task.list != nullptr) {
          list(*task.list, part);
        } else {
          identify_and_probe(task.run, part);
        }
      } catch (...) {
        // Out of memory in one folder or run: it contributes what it had.
      }
      task = Task{};
      bool finished = false;
      {
        std::lock_guard lock(mutex_);
        finished = --busy_ == 0 && to_list_.empty() && runs_.empty() && pdf_runs_.empty();
      }
      if (finished) {
        work_ready_.notify_all();
        pdf_ready_.notify_all();
      }
    }
    std::sort(part.found.begin(), part.found.end(), id_order);
  }

  // A folder below the root: its captures at any depth belong to its top-level project. A folder that cannot be
  // listed contributes nothing.
  void list(const Folder& folder, WorkerPart& part) {
    auto listing =
        platform::read_directory_entries(folder.path, file_ids_ ? wants_capture_id : nullptr, threads_, known_ids_);
    if (listing.error != 0) return;
    // Taken after the listing, so a file is never taken to have stood still from before it was seen so.
    const int64_t listed_ns = steady_now_ns();
    PendingRuns pending = pending_runs(folder);
    for (uint32_t k = 0; k < listing.entries.size(); ++k) {
      DirectoryEntry& e = listing.entries[k];
      clear_stale_copy(folder.path, e);
      if (is_skipped_entry(e)) continue;
      part.known_ids.add(e);
      std::string path = join_path(folder.path, e.name);
      if (e.kind == EntryKind::folder) {
        push_listing(add_folder(&folder, k, std::move(path), folder.project, folder.project_bytes));
        continue;
      }
      part.bytes += static_cast<uint64_t>(std::max<int64_t>(e.allocated_size, 0));
      if (const auto format = index::capture_format_of(e.name)) {
        add_candidate(pending, CaptureCandidate{std::move(path), std::move(e), folder.project, *format, listed_ns}, k);
      }
    }
    flush(pending);
  }

  void identify_and_probe(const Run& run, WorkerPart& part) {
    const size_t n = run.candidates.size();
    std::vector<CapturePtr> records(n);
    std::vector<std::string> ids(n);
    std::vector<char> online_only(n);
    std::vector<size_t> to_probe;
    for (size_t i = 0; i < n; ++i) {
      const CaptureCandidate& c = run.candidates[i];
      ids[i] = entry_id(file_ids_, serial_, c.entry, c.path);
      online_only[i] = static_cast<char>(options_.is_online_only(c.entry));
      records[i] = unchanged_record(c, ids[i], online_only[i]);
      if (!records[i]) to_probe.push_back(i);
    }
    auto results = probe(run, to_probe, online_only);
    for (size_t k = 0; k < to_probe.size(); ++k) {
      const size_t i = to_probe[k];
      records[i] = probed_record(run.candidates[i], std::move(ids[i]), std::move(results[k]), online_only[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      if (records[i]->project_name) ++part.per_project[run.folder->project_bytes];
      part.found.push_back(
          Found{std::move(records[i]), run.folder, run.positions[i], run.candidates[i].entry.links > 1});
    }
  }

  // An unchanged file (same id, size and modification time, not online only then, and probed in full) keeps its
  // probe fields, and when it is listed as before, its whole record; none when the file must be probed.
  CapturePtr unchanged_record(const CaptureCandidate& c, const std::string& id, bool online_only) {
    const CapturePtr& cached = capture_record_lookup(probe_cache_, id);
    if (!cached || cached->is_offline || cached->reprobe || c.entry.size < 0 ||
        cached->file_size != static_cast<uint64_t>(c.entry.size) || cached->modified_at != c.entry.modified_at) {
      return nullptr;
    }
    if (record_matches_listing(*cached, c, online_only)) return cached;
    return shared_or_new(index::build_capture_record(c, id, *cached, online_only));
  }

  // The probes of the run's files at `which`; an online-only file is never opened. PDF files go to one helper
  // together.
  std::vector<index::ProbeResult> probe(const Run& run, const std::vector<size_t>& which,
                                        const std::vector<char>& online_only) {
    std::vector<index::ProbeResult> results(which.size());
    std::vector<size_t> to_open;
    for (size_t k = 0; k < which.size(); ++k) {
      if (!online_only[which[k]]) to_open.push_back(k);
    }
    const bool together =
        options_.probe_pdfs && to_open.size() > 1 && std::all_of(to_open.begin(), to_open.end(), [&](size_t k) {
          return run.candidates[which[k]].format == index::CaptureFormat::pdf;
        });
    if (together) {
      std::vector<std::string> paths;
      paths.reserve(to_open.size());
      for (const size_t k : to_open) paths.push_back(run.candidates[which[k]].path);
      try {
        auto probed = options_.probe_pdfs(paths);
        if (probed.size() == paths.size()) {
          for (size_t j = 0; j < to_open.size(); ++j) results[to_open[j]] = std::move(probed[j]);
        }
      } catch (...) {
        // Out of memory: these files stay unread this time.
      }
      return results;
    }
    for (const size_t k : to_open) {
      const CaptureCandidate& c = run.candidates[which[k]];
      try {
        results[k] = options_.probe(c.path, c.format);
      } catch (...) {
        results[k] = index::ProbeResult{};
      }
    }
    return results;
  }

  // The record of a probed file. What a full rescan mostly finds: the published record, with nothing built to
  // compare. A record equal to the published one is the published one.
  CapturePtr probed_record(const CaptureCandidate& c, std::string id, index::ProbeResult result, bool online_only) {
    const CapturePtr& published = capture_record_lookup(current_, id);
    const bool listed_as_before = published && index::record_matches_listing(*published, c, online_only);
    if (listed_as_before && index::record_holds_probe(*published, result)) return published;
    index::Capture record = index::build_capture_record(c, std::move(id), std::move(result), online_only);
    // Probed anew, but the file itself is as it was: it has stood still since it was first listed so.
    if (listed_as_before) record.listed_since_ns = published->listed_since_ns;
    return shared_or_new(std::move(record));
  }

  // A record equal to the published one but for when its file was listed is the published one: the file was listed
  // as it is then already, and has stood still since.
  CapturePtr shared_or_new(index::Capture record) const {
    const CapturePtr& published = capture_record_lookup(current_, record.id);
    if (published) {
      const int64_t listed = std::exchange(record.listed_since_ns, published->listed_since_ns);
      if (*published == record) return published;
      record.listed_since_ns = listed;
    }
    return std::make_shared<const index::Capture>(std::move(record));
  }

  // Whether the capture at this path had this id before this pass: the last pass listed it so, or, in a library's
  // first pass, its records kept it at this place.
  bool had_id(const std::string& id, const std::string& path) const {
    if (current_ != nullptr) {
      const CapturePtr& was = capture_record_lookup(current_, id);
      return was && index::capture_path_bytes(*was) == path;
    }
    if (earlier_ == nullptr) return false;
    const std::string* was = earlier_id_at(*earlier_, root_, path);
    return was != nullptr && *was == id;
  }

  // The names the last pass gave their paths' ids, where a volume keeps file ids (there, only names of files with
  // several names have them).
  static std::unordered_map<std::string_view, const index::Capture*> path_ids_of(const LibrarySnapshot* current) {
    std::unordered_map<std::string_view, const index::Capture*> names;
    if (current == nullptr || current->identity != IdentityForm::file_id) return names;
    for (const index::Capture& capture : current->captures) {
      if (index::is_path_hash_id(capture.id)) names.emplace(index::capture_path_bytes(capture), &capture);
    }
    return names;
  }

  // The id the name had before this pass when it was its path's id: the last pass listed it so, or, at a start, its
  // records' place says so. A name keeps the id it had, and its records with it: the names of a file whose other name
  // held the file id when that name goes, and a file written anew at the name (an editor's save), while the program
  // runs as at a start. A capture listed before at another name, here or in the other library, that was moved or
  // renamed over the name keeps its own id; a start, which knows the name's place and not its file, cannot tell it.
  std::optional<std::string> kept_path_id(const index::Capture& record) const {
    const std::string& path = index::capture_path_bytes(record);
    if (current_ == nullptr) {
      const std::string* was = earlier_ == nullptr ? nullptr : earlier_id_at(*earlier_, root_, path);
      if (was == nullptr || !index::is_path_hash_id(*was)) return std::nullopt;
      return *was;
    }
    const auto found = path_ids_before_.find(path);
    if (found == path_ids_before_.end()) return std::nullopt;
    const index::Capture& was = *found->second;
    const bool same_file = was.device == record.device && was.inode == record.inode;
    if (!same_file && (capture_record_lookup(current_, record.id) ||
                       listed_by_another(options_.shared_listings, holder_, record.id))) {
      return std::nullopt;
    }
    return was.id;
  }

  // Whether, at a start, the records place the file id at another name of this very file outside this library's
  // folder (the other library's name of a hard-linked file), which keeps it.
  bool placed_at_another_name(const index::Capture& record) const {
    if (earlier_ == nullptr) return false;
    const auto found = earlier_->elsewhere.find(record.id);
    if (found == earlier_->elsewhere.end()) return false;
    const auto there = platform::item_identity(found->second, false);
    return there && static_cast<uint64_t>(there->device) == record.device &&
           static_cast<uint64_t>(there->inode) == record.inode;
  }

  // A name that takes an id of its path rather than its file's: the id it had, when it keeps that.
  struct PathIdName {
    Found* found = nullptr;
    std::optional<std::string> kept;
  };

  // Of the names that would have a file-id text, those that take their paths' ids instead: every name of a repeated
  // text (hard links to one file, a handle that could not be read) but one, every name that had its path's id before,
  // and every name of a file whose id another library gives a name of its own. A repeated text stays where it was
  // before this pass (in the last pass, or at a start where the records' places tell), else with the first in listing
  // order whose path had no path id then: names that were found before keep their ids, so a name moved or renamed, by
  // the program or outside it, never takes another name's id (nor its records), whatever order the folder lists them
  // in. The ids granted to files with other names go to `claims`.
  std::vector<PathIdName> names_without_the_file_id(std::vector<Found>& order, std::vector<FileIdClaim>& claims) const {
    std::vector<PathIdName> without;
    std::vector<Found*> shared;
    for (size_t begin = 0, end = 0; begin < order.size(); begin = end) {
      const std::string& id = order[begin].record->id;
      end = begin + 1;
      while (end < order.size() && order[end].record->id == id) ++end;
      size_t keeper = begin;
      if (end - begin > 1) {
        const auto keeps = [&](size_t k) { return had_id(id, index::capture_path_bytes(*order[k].record)); };
        const auto is_new = [&](size_t k) {
          const std::string& path = index::capture_path_bytes(*order[k].record);
          return !had_id(index::path_hash_id(path), path);
        };
        if (current_ != nullptr || earlier_ != nullptr) {
          const auto first_such = [&](const auto& test) -> std::optional<size_t> {
            for (size_t k = begin; k < end; ++k) {
              if (test(k)) return k;
            }
            return std::nullopt;
          };
          keeper = first_such(keeps).value_or(first_such(is_new).value_or(begin));
        }
        for (size_t k = begin; k < end; ++k) {
          if (k != keeper) without.push_back({&order[k], kept_path_id(*order[k].record)});
        }
      }
      if (!id.starts_with('f')) continue;
      Found& kept = order[keeper];
      if (auto had = kept_path_id(*kept.record)) {
        without.push_back({&kept, std::move(had)});
      } else if (placed_at_another_name(*kept.record)) {
        without.push_back({&kept, std::nullopt});
      } else if (kept.several_names && options_.shared_ids) {
        shared.push_back(&kept);
      }
    }
    if (!shared.empty()) {
      std::vector<FileIdClaim> asked;
      asked.reserve(shared.size());
      for (const Found* f : shared) {
        asked.push_back(FileIdClaim{f->record->id, index::capture_path_bytes(*f->record),
                                    static_cast<dev_t>(f->record->device), static_cast<ino_t>(f->record->inode)});
      }
      const std::vector<bool> granted = options_.shared_ids->claim(holder_, asked);
      for (size_t k = 0; k < shared.size(); ++k) {
        if (granted[k]) {
          claims.push_back(std::move(asked[k]));
        } else {
          without.push_back({shared[k], std::nullopt});
        }
      }
    }
    return without;
  }

  // Gives each of these names the path id it keeps, else its path's id, salted where that hash is taken too. Rare:
  // only files with several names, and handles that could not be read.
  void give_path_ids(std::vector<Found>& order, std::vector<PathIdName> names) const {
    if (names.empty()) return;
    std::sort(names.begin(), names.end(),
              [](const PathIdName& a, const PathIdName& b) { return listed_before(*a.found, *b.found); });
    std::unordered_set<std::string> given;
    for (const Found& f : order) given.insert(f.record->id);
    for (PathIdName& name : names) {
      const std::string& path = index::capture_path_bytes(*name.found->record);
      std::string id = name.kept && given.count(*name.kept) == 0 ? std::move(*name.kept) : index::path_hash_id(path);
      for (unsigned salt = 1; given.count(id) != 0; ++salt)
        id = index::path_hash_id(path + '\0' + std::to_string(salt));
      given.insert(id);
      index::Capture record = *name.found->record;
      record.id = std::move(id);
      name.found->record = shared_or_new(std::move(record));
    }
    std::sort(order.begin(), order.end(), id_order);
  }

  const LibraryOptions& options_;
  const LibrarySnapshot* const probe_cache_;
  const LibrarySnapshot* const current_;
  const EarlierIds* const earlier_;
  const std::string& root_;
  const bool file_ids_;
  const uint64_t serial_;
  const size_t threads_;
  const platform::KnownFileIds* const known_ids_;
  const uint64_t holder_;
  const std::unordered_map<std::string_view, const index::Capture*> path_ids_before_;  // by path, in `current_`

  std::mutex mutex_;
  std::condition_variable work_ready_;  // the workers: a folder or a run of images (or PDF files) to take
  std::condition_variable pdf_ready_;   // the PDF threads: a run of PDF files
  std::deque<const Folder*> to_list_;
  std::deque<Run> runs_;
  std::deque<Run> pdf_runs_;
  size_t busy_ = 0;                 // pieces of work taken and not finished
  std::deque<Folder> all_folders_;  // stable addresses: work and captures point at them

  uint64_t root_bytes_ = 0;  // the scan thread's, before the workers start
  std::vector<WorkerPart> parts_;
};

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

PassOutcome run_scan_pass(const std::string& root, bool flat, const LibraryOptions& options,
                          const LibrarySnapshot* probe_cache, const LibrarySnapshot* current,
                          platform::KnownFileIds known_ids, const EarlierIds* earlier, uint64_t holder) {
  PassOutcome outcome;
  const platform::FolderStatus status = platform::probe_folder(root);
  if (status != platform::FolderStatus::available) {
    outcome.failure = status;
    return outcome;
  }
  const auto volume = options.volume_identity(root);
  const bool file_ids = volume && platform::supports_file_ids(volume->file_system);
  const uint64_t serial = volume ? volume->serial : 0;
  const platform::KnownFileIds* known = file_ids && known_ids.volume_serial() == serial ? &known_ids : nullptr;

  const size_t threads =
      std::max<size_t>(1, std::min(scan_threads(kMaxScanThreads), static_cast<size_t>(options.max_probe_workers)));
  auto listing = platform::read_directory_entries(
      root, file_ids ? (flat ? wants_capture_id : wants_capture_or_project_id) : nullptr, threads, known);
  if (listing.error != 0) {
    outcome.failure = platform::FolderStatus::unreadable;
    return outcome;
  }
  const int64_t listed_ns = steady_now_ns();

  // The root's listing: projects in listing order, each a folder to list; loose files in runs.
  Pass pass(options, probe_cache, current, current == nullptr ? earlier : nullptr, root, file_ids, serial, threads,
            known, holder);
  platform::KnownFileIds root_ids(serial);
  const Folder& top = pass.add_folder(nullptr, 0, root, std::nullopt, {});
  std::vector<LibraryProject> projects;
  uint64_t bytes = 0;
  PendingRuns loose = Pass::pending_runs(top);
  for (uint32_t k = 0; k < listing.entries.size(); ++k) {
    DirectoryEntry& e = listing.entries[k];
    clear_stale_copy(root, e);
    if (is_skipped_entry(e)) continue;
    root_ids.add(e);
    std::string path = join_path(root, e.name);
    if (e.kind == EntryKind::folder) {
      if (flat) continue;
      std::string name = lossy(e.name);
      projects.push_back(LibraryProject{entry_id(file_ids, serial, e, path), name, lossy(path), 0, e.created_at,
                                        e.modified_at, path, e.device, e.inode});
      pass.push_listing(pass.add_folder(&top, k, std::move(path), std::move(name), e.name));
      continue;
    }
    bytes += static_cast<uint64_t>(std::max<int64_t>(e.allocated_size, 0));
    const auto format = index::capture_format_of(e.name);
    if (!format || (flat && *format == index::CaptureFormat::pdf)) continue;
    pass.add_candidate(loose, CaptureCandidate{std::move(path), std::move(e), std::nullopt, *format, listed_ns}, k);
  }
  pass.flush(loose);
  listing = {};
  pass.add_bytes(bytes);
  pass.run();
  known_ids = {};
  outcome.known_ids = pass.take_known_ids(std::move(root_ids));

  auto snapshot = std::make_shared<LibrarySnapshot>();
  std::unordered_map<std::string, uint64_t> per_project;
  snapshot->captures = CaptureList(pass.records(snapshot->folder_bytes, per_project, outcome.claims));
  for (LibraryProject& p : projects) {
    const auto it = per_project.find(p.path_bytes.substr(p.path_bytes.find_last_of('/') + 1));
    p.capture_count = it == per_project.end() ? 0 : it->second;
  }
  snapshot->projects = std::move(projects);
  snapshot->identity = file_ids ? IdentityForm::file_id : IdentityForm::path;
  outcome.snapshot = std::move(snapshot);
  return outcome;
}

}  // namespace glimbra::library
