#include "rules/rules_run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "fileops/capture_commands.h"
#include "fileops/capture_moves.h"
#include "fileops/file_op_error.h"
#include "fileops/project_commands.h"
#include "fileops/project_renames.h"
#include "fileops/quiet_period.h"
#include "fileops/recent_moves.h"
#include "library/library.h"
#include "platform/file_stamp.h"
#include "platform/file_state.h"
#include "platform/folder_handle.h"
#include "rules/matching.h"
#include "text/natural_order.h"
#include "text/text_trim.h"

namespace glimbra::rules {

namespace {

struct RunCapture {
  const index::Capture* capture;
  bool from_screenshots;
};

struct PendingAddition {
  std::string rule_id;
  std::string collection;
  const index::Capture* capture;
};

struct MoveFailure {
  std::string text;
  bool action_needed = false;
  // A copy was made but the system refused to remove the original, so the copy was taken back; trying again
  // would copy the file again for nothing.
  bool source_kept = false;
  // Another app was writing the file, so it stayed whole where it was: it is not finished, which is no failure.
  bool unfinished = false;
  // This program moved the capture away meanwhile (a command of the user's, done while the run was at work): the run
  // after the rescan that the command asked for acts on it where it is now, so nothing went wrong.
  bool moved_on = false;
};

using Clock = std::chrono::steady_clock;

// One run's working state: its copies of the snapshots and projects, and the result being built.
struct Run {
  const RulesRunContext& context;
  std::string root;
  library::SnapshotPtr snapshot;  // the Glimbra folder's, whose projects the moves go to
  std::vector<RuleContextProject> projects;
  std::vector<PendingAddition> batch;
  RulesRunResult result;

  std::optional<Clock::duration> come_back;  // the soonest a capture left for later may be acted on
  std::set<std::string> in_use;              // the captures whose files this run found open in another app

  void fail(const std::string& rule_id, std::string text, bool action_needed) {
    if (action_needed) result.action_needed_texts.insert(text);
    result.failures.emplace_back(rule_id, std::move(text));
  }
  void come_back_after(Clock::duration wait) { come_back = std::min(come_back.value_or(wait), wait); }
};

// Carries out the collected "add to collection" actions in one edit and records the rules that succeeded.
void apply_rule_actions(Run& run) {
  if (run.batch.empty()) return;
  std::vector<PendingAddition> batch = std::move(run.batch);
  run.batch.clear();
  std::vector<CollectionAddRequest> requests;
  requests.reserve(batch.size());
  for (const PendingAddition& entry : batch) requests.push_back({entry.collection, entry.capture->id});
  const std::vector<CollectionAddOutcome> outcomes = add_captures_to_collection(run.context.collections, requests);
  for (std::size_t i = 0; i < batch.size() && i < outcomes.size(); ++i) {
    if (outcomes[i].ok) {
      metadata_add_applied_rules(run.context.metadata, batch[i].capture->id, {batch[i].rule_id});
      ++run.result.applied_counts[batch[i].rule_id];
    } else {
      run.fail(batch[i].rule_id, fileops::item_failure_line(batch[i].capture->filename, outcomes[i].error),
               outcomes[i].collection_missing);
    }
  }
}

std::string target_name(const Run& run, const MoveToProject& move) {
  return rule_context_find_project(run.projects, move.projectId, move.project).value_or(move.project);
}

// Whether the capture's file is still where the scan listed it, as it was then. A capture moved since (by an
// earlier run or a command whose rescan has not yet been published) is acted on where it is now, by the run
// that follows the scan that finds it there.
bool listed_file_in_place(const index::Capture& capture) {
  const auto stamp = platform::stamp_of_path(index::capture_path_bytes(capture));
  if (!stamp || !stamp->regular || stamp->size < 0) return false;
  // Milliseconds cut toward zero, as the folder listing gives them.
  return static_cast<std::uint64_t>(stamp->size) == capture.file_size &&
         stamp->modified_ns / 1'000'000 == capture.modified_at && stamp->changed_ns == capture.changed_ns &&
         static_cast<std::uint64_t>(stamp->device) == capture.device &&
         static_cast<std::uint64_t>(stamp->inode) == capture.inode;
}

// How much longer the capture's file must stand as the scan listed it before a rule moves it; none once it has stood
// still for the quiet period (a file in place is as it was listed). The scan's own clock counts, not the file's
// times, which a writer on another clock or a copy that keeps times may have set anywhere.
std::optional<Clock::duration> time_to_stand_still(const index::Capture& capture) {
  if (capture.listed_since_ns == 0) return std::nullopt;
  const Clock::time_point since{std::chrono::nanoseconds(capture.listed_since_ns)};
  const Clock::duration left = since + fileops::quiet_period() - Clock::now();
  if (left <= Clock::duration::zero()) return std::nullopt;
  return left;
}

// The errors with which a system refuses to remove a file for good (as opposed to a file in use).
constexpr int kRemovalRefused[] = {EPERM, EACCES, EROFS};

// Whether this program itself moved or renamed the capture away from where the run's snapshot lists it.
bool moved_by_this_program(const Run& run, const index::Capture& capture) {
  const auto now = fileops::capture_where_it_went(capture.id, fileops::FoundCapture{capture, run.root});
  return now && index::capture_path_bytes(now->capture) != index::capture_path_bytes(capture);
}

// The project folder a rule files into, held, with its path and name as they are now; not held when it is gone.
struct TargetProject {
  platform::HeldFolder held;
  std::filesystem::path path;
  std::string name;
};

// The folder of the project named `project` as the scan saw it, held: a link put at its name since is not followed,
// before the move or during it. A folder this program renamed since, as the user renamed the project while the run
// was at work, is followed to where it is now, where the rule files from then on: it is the same project, not one
// gone.
TargetProject hold_target(const Run& run, const std::string& project) {
  const library::LibraryProject* found = library::project_named(run.snapshot.get(), project);
  if (found == nullptr) return {{}, {}, project};
  TargetProject target{fileops::hold_project_folder(*found), fileops::project_folder_path(*found), project};
  if (target.held.folder) return target;
  auto renamed = fileops::hold_renamed_project_folder(static_cast<dev_t>(found->device),
                                                      static_cast<ino_t>(found->inode), target.path);
  if (!renamed) return target;
  std::string name = fileops::item_name_text(renamed->path);
  return {std::move(renamed->held), std::move(renamed->path), std::move(name)};
}

std::optional<MoveFailure> move_to_project(Run& run, const index::Capture& capture, const TargetProject& target) {
  if (!target.held.folder) return MoveFailure{rule_project_gone_reason(target.name), true};
  fileops::CaptureMoveOutcome outcome = fileops::move_capture_to_folder(
      run.context.metadata, run.context.collections, run.root, capture, target.path, target.held.folder->reach());
  if (outcome.moved) return std::nullopt;
  const fileops::FileOpError error = outcome.error.value_or(fileops::FileOpError::message({}));
  const bool refused = std::any_of(std::begin(kRemovalRefused), std::end(kRemovalRefused),
                                   [&](int code) { return error.text == fileops::file_error_reason(code); });
  const bool not_removed = error.kind == fileops::FileOpError::Kind::SourceNotRemoved;
  const bool busy =
      (not_removed || error.kind == fileops::FileOpError::Kind::Message) && error.text == fileops::kInUseText;
  const bool moved_on = error.kind == fileops::FileOpError::Kind::NotFound && moved_by_this_program(run, capture);
  return MoveFailure{fileops::file_op_error_text(error), false, not_removed && refused, busy, moved_on};
}

// Whether the moves of a rule have found the capture's file open in another app for longer than a few quiet periods,
// run after run, this run's find included.
bool in_use_for_long(Run& run, const index::Capture& capture) {
  run.in_use.insert(capture.id);
  HeldBackMoves& held = run.context.held_back;
  const Clock::time_point now = Clock::now();
  std::lock_guard lock(held.mutex);
  const Clock::time_point since = held.in_use_since.try_emplace(capture.id, now).first->second;
  return now - since > fileops::quiet_period() * platform::kQuietPeriodsBeforeGivingUp;
}

// A capture that this run did not find in use starts afresh the next time it is.
void forget_files_no_longer_in_use(const Run& run) {
  HeldBackMoves& held = run.context.held_back;
  std::lock_guard lock(held.mutex);
  std::erase_if(held.in_use_since, [&](const auto& entry) { return !run.in_use.contains(entry.first); });
}

// The held-back move of this capture by this rule, while neither has changed since; a stale entry goes.
std::optional<std::string> held_back_failure(HeldBackMoves& held, const index::Capture& capture,
                                             const std::string& rule_text) {
  std::lock_guard lock(held.mutex);
  const auto found = held.by_capture.find(capture.id);
  if (found == held.by_capture.end()) return std::nullopt;
  const HeldBackMove& entry = found->second;
  if (entry.rule_text == rule_text && entry.file_size == capture.file_size &&
      entry.modified_at == capture.modified_at) {
    return entry.failure;
  }
  held.by_capture.erase(found);
  return std::nullopt;
}

void hold_back(HeldBackMoves& held, const index::Capture& capture, std::string rule_text, std::string failure) {
  std::lock_guard lock(held.mutex);
  held.by_capture[capture.id] =
      HeldBackMove{std::move(rule_text), capture.file_size, capture.modified_at, std::move(failure)};
}

void take_back_ids(MetadataStore& metadata, const std::string& capture_id, const std::vector<std::string>& ids) {
  update_capture_metadata(metadata, capture_id, [&](CaptureMetadata& record) {
    std::erase_if(record.appliedRuleIDs, [&](const std::string& id) { return rule_applied(ids, id); });
  });
}

// A capture with the rules that match it and have not acted on it yet.
struct MatchedCapture {
  const RunCapture* item;
  std::vector<const Rule*> candidates;
};

std::vector<const Rule*> rules_matching(const Run& run, const std::vector<ActiveRule>& active,
                                        const RuleTargets& targets, const RunCapture& item) {
  const CaptureMetadata record = metadata_get(run.context.metadata, item.capture->id);
  LazyHost host(*item.capture, record.sourceURL);
  return matching_rules(active, *item.capture, item.from_screenshots, record.appliedRuleIDs, host, targets);
}

void apply_to_capture(Run& run, const MatchedCapture& matched) {
  const RunCapture& item = *matched.item;
  const index::Capture& capture = *item.capture;
  const RulesRunContext& context = run.context;
  if (!listed_file_in_place(capture)) return;

  std::vector<std::string> acted, settled;
  const Rule* deciding = nullptr;
  std::string deciding_target;
  bool held = false;
  bool move_decided = false;
  for (const Rule* rule : matched.candidates) {
    if (std::holds_alternative<Favourite>(rule->action)) {
      update_capture_metadata(context.metadata, capture.id, [](CaptureMetadata& r) { r.isFavorite = true; });
      acted.push_back(rule->id);
    } else if (const auto* tag = std::get_if<AddTag>(&rule->action)) {
      const std::string text(trim_white_space(tag->tag));
      update_capture_metadata(context.metadata, capture.id, [&](CaptureMetadata& r) { r.tags.push_back(text); });
      acted.push_back(rule->id);
    } else if (const auto* add = std::get_if<AddToCollection>(&rule->action)) {
      run.batch.push_back({rule->id, add->collection, item.capture});
    } else if (move_decided) {
      settled.push_back(rule->id);
    } else {
      move_decided = true;
      const std::string target = target_name(run, std::get<MoveToProject>(rule->action));
      const library::LibraryProject* in = library::project_named(run.snapshot.get(), target);
      if (!item.from_screenshots && in != nullptr && library::capture_in_project(capture, *in)) {
        settled.push_back(rule->id);
      } else if (capture.is_offline) {
        run.fail(rule->id, rule_online_only_text(capture.filename, target), true);
        held = true;
      } else if (const auto left = time_to_stand_still(capture)) {
        // Perhaps still being written: left for the run that comes back once it can have stood still, with no
        // failure, since nothing went wrong.
        run.come_back_after(*left);
        held = true;
      } else {
        // A file that cannot leave its folder is not copied only to be taken back; the check is cheap, so it is
        // made again at every run.
        std::optional<std::string> failure = held_back_failure(context.held_back, capture, rule_to_json(*rule).dump());
        if (!failure) {
          if (const std::error_code error = context.removal_error(index::capture_path_bytes(capture))) {
            failure = rule_move_failure_text(capture.filename, target, fileops::file_error_reason(error.value()));
          }
        }
        if (failure) {
          run.fail(rule->id, std::move(*failure), false);
          held = true;
        } else {
          deciding = rule;
          deciding_target = target;
        }
      }
    }
  }
  if (held) settled.clear();

  std::vector<std::string> ids = acted;
  ids.insert(ids.end(), settled.begin(), settled.end());
  if (deciding) ids.push_back(deciding->id);
  if (!ids.empty()) metadata_add_applied_rules(context.metadata, capture.id, ids);
  if (deciding) {
    // Memberships are added while the capture still has its present id; the move carries them along.
    apply_rule_actions(run);
    const TargetProject target = hold_target(run, deciding_target);
    if (auto failure = move_to_project(run, capture, target)) {
      std::vector<std::string> undone = settled;
      undone.push_back(deciding->id);
      take_back_ids(context.metadata, capture.id, undone);
      if (failure->unfinished && !in_use_for_long(run, capture)) {
        run.come_back_after(fileops::quiet_period());
      } else if (!failure->moved_on) {
        const std::string text = rule_move_failure_text(capture.filename, target.name, failure->text);
        if (failure->source_kept) {
          hold_back(context.held_back, capture, rule_to_json(*deciding).dump(), text);
        }
        run.fail(deciding->id, text, failure->action_needed);
      }
    } else {
      run.result.moved = true;
      acted.push_back(deciding->id);
    }
  }
  for (const std::string& id : acted) ++run.result.applied_counts[id];
}

// The captures as a person reads their folders: the Glimbra folder's before the Screenshots folder's, each by path in
// natural order. The snapshots list them by id, an order nobody sees, and the run's failures are listed in the order
// it meets the captures.
void put_in_reading_order(std::vector<MatchedCapture>& matched) {
  std::vector<std::pair<NaturalSortKey, MatchedCapture>> keyed;
  keyed.reserve(matched.size());
  for (MatchedCapture& one : matched) keyed.emplace_back(natural_sort_key(one.item->capture->path), std::move(one));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.second.item->from_screenshots != b.second.item->from_screenshots) return !a.second.item->from_screenshots;
    return natural_key_less(a.first, b.first);
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) matched[i] = std::move(keyed[i].second);
}

void apply_rules_to_captures(Run& run, const std::vector<Rule>& rules, const std::vector<RunCapture>& captures) {
  std::vector<const Rule*> active_rules;
  for (const Rule& rule : rules) {
    if (rule_is_active(rule)) active_rules.push_back(&rule);
  }
  if (active_rules.empty()) return;
  const std::vector<ActiveRule> active = prepare_rules(active_rules);
  const RuleTargets targets{
      [&run](const MoveToProject& move) {
        return rule_context_find_project(run.projects, move.projectId, move.project).has_value();
      },
      [&run](const std::string& id) { return rule_context_collection_exists(run.context.collections, id); }};
  // Only the captures a rule is to act on are put in order: a run that finds nothing to do sorts nothing. Acting on
  // one capture changes no other capture's records, so what matched before the first act still matches.
  std::vector<MatchedCapture> matched;
  for (const RunCapture& item : captures) {
    std::vector<const Rule*> candidates = rules_matching(run, active, targets, item);
    if (!candidates.empty()) matched.push_back({&item, std::move(candidates)});
  }
  put_in_reading_order(matched);
  for (const MatchedCapture& one : matched) apply_to_capture(run, one);
  apply_rule_actions(run);
}

// Brings "moveToProject" targets in step with the project folders; best effort. The page is told, since the rules it
// shows name the folders as they were.
void keep_targets_in_step(const Run& run, const std::vector<Rule>& rules) {
  const bool needed = std::any_of(rules.begin(), rules.end(), [&](const Rule& rule) {
    return reconcile_rule_project(run.projects, rule.action).has_value();
  });
  if (!needed) return;
  const auto failure = change_rules(run.context.rules, [&](std::vector<Rule>& copy) {
    for (Rule& rule : copy) {
      if (auto project = reconcile_rule_project(run.projects, rule.action)) {
        auto& move = std::get<MoveToProject>(rule.action);
        move.project = project->name;
        move.projectId = project->id;
      }
    }
  });
  if (!failure) run.context.emit("rules-changed", Json(nullptr));
}

// How long a run waits for a rescan that was asked for before it began.
constexpr std::chrono::seconds kAskedRescanWait{10};

// Moves made just before a run (by the run before it or by a command) ask for a rescan. Waiting for it, within
// bounds, lets the run act on the moved captures where they are now rather than leave them for the run after
// that scan. A stopped library, or one that has not finished its first scan, is not waited for.
void wait_for_asked_rescan(const std::shared_ptr<library::LibraryHandle>& handle) {
  if (!handle) return;
  library::Library& library = handle->library();
  if (!library::current_index_snapshot(library)) return;
  const auto deadline = std::chrono::steady_clock::now() + kAskedRescanWait;
  for (;;) {
    const bool pending = library::library_rescan_pending(library);
    const library::ScanProgress progress = library::library_scan_progress(library);
    if (!pending && !progress.scanning) return;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    // In slices, so a pass that begins and ends between the two looks above costs a second, not the whole wait.
    const auto slice = std::min(left, std::chrono::milliseconds(1000));
    if (library::wait_for_scans_unless_stopped(library, progress.completed + 1, slice) == library::ScanWait::stopped) {
      return;
    }
  }
}

// The snapshot of an open library whose folder is available; none otherwise.
library::SnapshotPtr available_snapshot(const std::shared_ptr<library::LibraryHandle>& handle) {
  if (!handle) return nullptr;
  library::Library& library = handle->library();
  if (library::library_root_status(library) != platform::FolderStatus::available) return nullptr;
  return library::current_index_snapshot(library);
}

void count_and_announce(const Run& run) {
  const RulesRunResult& result = run.result;
  if (!result.applied_counts.empty()) {
    change_rules(run.context.rules, [&](std::vector<Rule>& copy) {
      for (Rule& rule : copy) {
        const auto count = result.applied_counts.find(rule.id);
        if (count != result.applied_counts.end()) rule.appliedCount += count->second;
      }
    });
  }
  std::uint64_t total = 0;
  for (const auto& [id, count] : result.applied_counts) total += count;
  record_statistics(run.context.record, statistics_event("rules_applied"),
                    static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX)));
  if (result.moved) fileops::release_library_guard(run.context.libraries);
  if (!result.applied_counts.empty()) run.context.emit("rules-applied", Json(nullptr));
}

class FileWorkCounted {
 public:
  explicit FileWorkCounted(std::atomic<std::uint64_t>& count) : count_(count) { ++count_; }
  ~FileWorkCounted() { --count_; }
  FileWorkCounted(const FileWorkCounted&) = delete;
  FileWorkCounted& operator=(const FileWorkCounted&) = delete;

 private:
  std::atomic<std::uint64_t>& count_;
};

}  // namespace

std::optional<RuleContextProject> reconcile_rule_project(const std::vector<RuleContextProject>& projects,
                                                         const Action& action) {
  const auto* move = std::get_if<MoveToProject>(&action);
  if (move == nullptr) return std::nullopt;
  if (move->projectId) {
    const auto found = std::find_if(projects.begin(), projects.end(),
                                    [&](const RuleContextProject& p) { return p.id == *move->projectId; });
    if (found == projects.end() || found->name == move->project) return std::nullopt;
    return *found;
  }
  const auto found = std::find_if(projects.begin(), projects.end(),
                                  [&](const RuleContextProject& p) { return p.name == move->project; });
  if (found == projects.end()) return std::nullopt;
  return *found;
}

std::string rule_online_only_text(const std::string& file_name, const std::string& project) {
  return fileops::quoted_name(file_name) + " is online only, so Glimbra Pro did not download it to move it to " +
         fileops::quoted_name(project) + ". It will be moved once it is available on this computer.";
}

std::string rule_move_failure_text(const std::string& file_name, const std::string& project, const std::string& error) {
  return fileops::quoted_name(file_name) + " could not be moved to " + fileops::quoted_name(project) + ": " + error;
}

std::string rule_project_gone_reason(const std::string& project) {
  return "the Project " + fileops::quoted_name(project) + " can no longer be found";
}

RulesRunResult apply_rules(const RulesRunContext& context) {
  wait_for_asked_rescan(context.libraries.glimbra ? context.libraries.glimbra() : nullptr);
  wait_for_asked_rescan(context.libraries.screenshots ? context.libraries.screenshots() : nullptr);
  std::lock_guard run_lock(context.run_lock);
  FileWorkCounted counted(context.file_work_count);
  if (!context.store_problems().empty()) return {};

  Run run{context, {}, {}, {}, {}, {}, {}, {}};
  std::vector<Rule> rules = rules_snapshot(context.rules);
  const bool any_enabled = std::any_of(rules.begin(), rules.end(), [](const Rule& rule) { return rule.isEnabled; });
  if (any_enabled) {
    const auto glimbra = context.libraries.glimbra ? context.libraries.glimbra() : nullptr;
    const library::SnapshotPtr snapshot = available_snapshot(glimbra);
    if (!snapshot) return {};
    const library::SnapshotPtr screenshots =
        available_snapshot(context.libraries.screenshots ? context.libraries.screenshots() : nullptr);
    run.root = glimbra->library().root();
    run.snapshot = snapshot;
    for (const library::LibraryProject& project : snapshot->projects)
      run.projects.push_back({project.id, project.name});

    std::vector<RunCapture> captures;
    captures.reserve(snapshot->captures.size() + (screenshots ? screenshots->captures.size() : 0));
    for (const index::Capture& capture : snapshot->captures) captures.push_back({&capture, false});
    if (screenshots) {
      for (const index::Capture& capture : screenshots->captures) captures.push_back({&capture, true});
    }
    keep_targets_in_step(run, rules);
    rules = rules_snapshot(context.rules);
    apply_rules_to_captures(run, rules, captures);
    forget_files_no_longer_in_use(run);
    count_and_announce(run);
    if (run.come_back && context.come_back) {
      context.come_back(std::chrono::ceil<std::chrono::milliseconds>(*run.come_back));
    }
  }
  run.result.new_failures = record_run_failures(context.failures, run.result.failures, context.emit);
  return std::move(run.result);
}

void rules_run_body(const RulesRunContext& context) {
  const RulesRunResult result = apply_rules(context);
  report_rules_failures(result, std::nullopt, context.emit, context.record);
}

}  // namespace glimbra::rules
