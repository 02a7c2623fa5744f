// What rules failed to do in the latest run, kept in memory for the page, and the notice for failures that
// are new since the run before.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "feature_events/feature_events.h"
#include "ipc/host.h"

namespace glimbra::rules {

inline constexpr const char* kActionNeededTitle = "Action needed";
inline constexpr const char* kSomethingWentWrongTitle = "Something went wrong";

// Rule id to its distinct failure texts, in the order they first arose; a rule without failures has no entry.
using FailureMap = std::map<std::string, std::vector<std::string>>;

struct RuleFailures {
  std::mutex mutex;
  FailureMap entries;
};

// What one rules run did.
struct RulesRunResult {
  std::vector<std::pair<std::string, std::string>> failures;  // (rule id, text), in the order they arose
  std::map<std::string, std::uint64_t> applied_counts;        // rules that acted at least once
  std::set<std::string> action_needed_texts;                  // failures that ask the user to act
  bool moved = false;
  std::vector<std::pair<std::string, std::vector<std::string>>> new_failures;  // by rule id
};

Json serialize_rule_failures(const FailureMap& failures);

// Sends "rule-failures" with the whole record.
void emit_rule_failures(RuleFailures& failures, const EventEmitter& emit);

// Replaces the record with the run's failures, sends "rule-failures" when it changed, and gives the failures
// the record did not hold before, sorted by rule id.
std::vector<std::pair<std::string, std::vector<std::string>>> record_run_failures(
    RuleFailures& failures, const std::vector<std::pair<std::string, std::string>>& run_failures,
    const EventEmitter& emit);

// "Action needed" when every text asks the user to act (and there is one), else "Something went wrong".
const char* failure_title(const std::vector<std::string>& texts, const std::set<std::string>& action_needed);

// Raises "rules-failed" (and records error_shown) for the run's new failures of every rule but `left_out`.
void report_rules_failures(const RulesRunResult& result, const std::optional<std::string>& left_out,
                           const EventEmitter& emit, const StatisticsRecorder& record);

// Drops the rule's entry; sends "rule-failures" when there was one.
void clear_rule_failure(RuleFailures& failures, const std::string& rule_id, const EventEmitter& emit);

// The rules_failures command.
CommandResult rules_failures(RuleFailures& failures);

}  // namespace glimbra::rules
