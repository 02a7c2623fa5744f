// One rules run: every active rule applied, in order, to every capture of both sources that it has not
// acted on yet, one run at a time under the run lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "collections/collections_store.h"
#include "collections/memberships.h"
#include "feature_events/feature_events.h"
#include "fileops/sources.h"
#include "ipc/host.h"
#include "metadata/metadata_store.h"
#include "platform/item_identity.h"
#include "rules/rule_failures.h"
#include "rules/rules_store.h"

namespace glimbra::rules {

// A capture whose move by a rule cannot take its source away (another volume whose folder refuses the
// removal): the pair is held back until the file or the rule changes, so no run copies the file again.
struct HeldBackMove {
  std::string rule_text;  // the rule as JSON, so any change to it lets the move be tried again
  std::uint64_t file_size = 0;
  std::int64_t modified_at = 0;
  std::string failure;
};

struct HeldBackMoves {
  std::mutex mutex;
  std::map<std::string, HeldBackMove> by_capture;  // capture id to the held-back move
  // Since when the moves of a rule have found each capture's file open in another app, run after run: a file kept
  // open is come back to for a few quiet periods, then reported, rather than asked for again without end. A run
  // that does not find it so forgets it.
  std::map<std::string, std::chrono::steady_clock::time_point> in_use_since;
};

// Everything a run reaches; owned by the application state.
struct RulesRunContext {
  MetadataStore& metadata;
  CollectionsStore& collections;
  RulesStore& rules;
  RuleFailures& failures;
  HeldBackMoves& held_back;
  fileops::LibrarySources libraries;
  std::mutex& run_lock;
  std::atomic<std::uint64_t>& file_work_count;
  // The read-problem texts of the guarded stores; a run does nothing while there is one.
  std::function<std::vector<std::string>()> store_problems;
  EventEmitter emit;
  StatisticsRecorder record;
  // Tells whether a file cannot be removed from its folder (the error, or none); the system's check by default.
  std::function<std::error_code(const std::string& path)> removal_error = platform::source_removal_error;
  // Asks for another run after the given time. A run that leaves a capture for later because its file may still be
  // being written asks to come back once the file can have stood still for the quiet period; empty: nothing asked.
  std::function<void(std::chrono::milliseconds)> come_back = {};
};

// The project name and id that an out-of-step "moveToProject" action should get, or none.
std::optional<RuleContextProject> reconcile_rule_project(const std::vector<RuleContextProject>& projects,
                                                         const Action& action);

// The failure of a moving rule over a capture kept online only, which a run does not download to move.
std::string rule_online_only_text(const std::string& file_name, const std::string& project);

// The failure of a moving rule: the capture, the project and why.
std::string rule_move_failure_text(const std::string& file_name, const std::string& project, const std::string& error);

// Why a moving rule did not move a capture when its project folder is gone.
std::string rule_project_gone_reason(const std::string& project);

// One run; never fails towards its caller.
RulesRunResult apply_rules(const RulesRunContext& context);

// A run followed by its notice, as the rules worker does it.
void rules_run_body(const RulesRunContext& context);

}  // namespace glimbra::rules
