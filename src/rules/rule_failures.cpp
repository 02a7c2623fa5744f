/*
 * Keeps the latest run's failure texts for each rule under a mutex and tells the page about them.
 * record_run_failures rebuilds the record from a run's (id, text) pairs, works out which texts are
 * new compared with the stored record, and emits the whole record when it changed.
 * report_rules_failures then joins those new texts into one notice, titled by whether every text
 * asks the user to act.
 */
#include "rules/rule_failures.h"

#include <algorithm>

namespace glimbra::rules {

namespace {

bool holds(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

Json serialize_rule_failures(const FailureMap& failures) {
  Json json = Json::object();
  // The map is ordered, so the JSON object lists rules by id.
  for (const auto& [id, texts] : failures) json[id] = texts;
  return json;
}

void emit_rule_failures(RuleFailures& failures, const EventEmitter& emit) {
  // The lock is held while emitting, so the record cannot change mid-send; the emitter must not
  // take this mutex, or the call deadlocks.
  std::lock_guard lock(failures.mutex);
  emit("rule-failures", serialize_rule_failures(failures.entries));
}

std::vector<std::pair<std::string, std::vector<std::string>>> record_run_failures(
    RuleFailures& failures, const std::vector<std::pair<std::string, std::string>>& run_failures,
    const EventEmitter& emit) {
  FailureMap fresh;
  // Repeated texts for one rule are kept once, in first-seen order; e.g. (a,x),(a,x),(a,y) gives
  // a: [x, y].
  for (const auto& [id, text] : run_failures) {
    auto& texts = fresh[id];
    if (!holds(texts, text)) texts.push_back(text);
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> new_failures;
  bool changed = false;
  {
    std::lock_guard lock(failures.mutex);
    for (const auto& [id, texts] : fresh) {
      const auto stored = failures.entries.find(id);
      std::vector<std::string> added;
      for (const std::string& text : texts) {
        // A text is new when the rule had no entry before or its entry lacked that exact text.
        if (stored == failures.entries.end() || !holds(stored->second, text)) added.push_back(text);
      }
      if (!added.empty()) new_failures.emplace_back(id, std::move(added));
    }
    // The comparison includes text order and rules that dropped out, so a run with fewer failures
    // also counts as a change.
    changed = fresh != failures.entries;
    failures.entries = std::move(fresh);
  }
  // Emitting happens after the lock is released, because emit_rule_failures takes the same mutex
  // again.
  if (changed) emit_rule_failures(failures, emit);
  return new_failures;  // std::map keeps them sorted by id
}

const char* failure_title(const std::vector<std::string>& texts, const std::set<std::string>& action_needed) {
  // One text missing from action_needed is enough for the generic title.
  const bool all_need_action =
      std::all_of(texts.begin(), texts.end(), [&](const std::string& text) { return action_needed.contains(text); });
  return all_need_action ? kActionNeededTitle : kSomethingWentWrongTitle;
}

void report_rules_failures(const RulesRunResult& result, const std::optional<std::string>& left_out,
                           const EventEmitter& emit, const StatisticsRecorder& record) {
  std::vector<std::string> texts;
  for (const auto& [id, rule_texts] : result.new_failures) {
    // The left-out rule's failures are skipped here; rules_commit returns them in its own reply
    // instead.
    if (left_out && id == *left_out) continue;
    texts.insert(texts.end(), rule_texts.begin(), rule_texts.end());
  }
  if (texts.empty()) return;
  const char* title = failure_title(texts, result.action_needed_texts);
  // One error_shown statistic is recorded per notice, however many texts it holds.
  record_statistics(record, error_shown_event("rules", "rule_failed"));
  std::string message;
  for (const std::string& text : texts) {
    // Texts are joined with "; " in rule-id order, keeping each rule's texts in first-seen order.
    if (!message.empty()) message += "; ";
    message += text;
  }
  emit("rules-failed", Json{{"title", title}, {"message", message}});
}

void clear_rule_failure(RuleFailures& failures, const std::string& rule_id, const EventEmitter& emit) {
  bool removed = false;
  {
    std::lock_guard lock(failures.mutex);
    // erase returns how many entries went, so an unknown id emits nothing.
    removed = failures.entries.erase(rule_id) != 0;
  }
  if (removed) emit_rule_failures(failures, emit);
}

CommandResult rules_failures(RuleFailures& failures) {
  std::lock_guard lock(failures.mutex);
  return CommandResult::success(serialize_rule_failures(failures.entries));
}

}  // namespace glimbra::rules
