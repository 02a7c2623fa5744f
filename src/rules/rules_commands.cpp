/*
 * Handles the page's rule commands: list, save, disable and delete. rules_commit checks and
 * normalises a rule, writes it into the store and can also remove its id from capture metadata.
 * For an enabled rule it then runs all rules and replies with how many captures this rule acted on
 * and this rule's failures. Disable and delete share change_one_rule, which edits the store,
 * records a statistic and clears the rule's stored failures.
 */
#include "rules/rules_commands.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "ipc/args.h"
#include "library/library.h"
#include "rules/matching.h"
#include "text/text_limits.h"
#include "text/text_trim.h"

namespace glimbra::rules {

namespace {

constexpr const char* kNameEmpty = "Please give the rule a name.";
constexpr const char* kNameTooLong = "Please give the rule a shorter name (at most 255 characters).";
constexpr const char* kTagTooLong = "Please enter a shorter tag (at most 255 characters).";

const char* condition_statistic(const Condition& condition) {
  constexpr std::array<const char*, 6> names{
      "source_domain_equals", "source_domain_contains", "is_screenshot", "format_is", "shape_is", "file_size_gt"};
  // Indexed by the variant's index, so both statistic arrays must follow the alternatives' order.
  return names[condition.index()];
}

const char* action_statistic(const Action& action) {
  constexpr std::array<const char*, 4> names{"move_to_project", "add_to_collection", "add_tag", "favourite"};
  return names[action.index()];
}

// The action's target as the "switched back on" test compares it (a project's id does not count).
std::string action_target(const Action& action) {
  if (const auto* move = std::get_if<MoveToProject>(&action)) return move->project;
  if (const auto* add = std::get_if<AddToCollection>(&action)) return add->collection;
  if (const auto* tag = std::get_if<AddTag>(&action)) return tag->tag;
  return {};
}

std::optional<Rule> stored_rule(const std::vector<Rule>& rules, const std::string& id) {
  const auto found = std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == id; });
  if (found == rules.end()) return std::nullopt;
  return *found;
}

// The first check the rule fails, or none.
std::optional<const char*> rule_check_failure(const Rule& rule) {
  // Checks run in this order and only the first failure is reported; e.g. an empty name with a
  // malformed id reports only the name.
  if (rule.name.empty()) return kNameEmpty;
  if (exceeds_characters(rule.name, kMaxNameCharacters)) return kNameTooLong;
  if (const auto* tag = std::get_if<AddTag>(&rule.action); tag && exceeds_characters(tag->tag, kMaxNameCharacters)) {
    return kTagTooLong;
  }
  if (!is_rule_id(rule.id)) return kRuleNotSavedText;
  if (const auto* add = std::get_if<AddToCollection>(&rule.action); add && add->collection.empty()) {
    return kRuleNeedsCollectionText;
  }
  // Completeness is judged last, after the specific collection message has had its chance.
  if (!condition_complete(rule.condition) || !action_complete(rule.action)) return kRuleIncompleteText;
  return std::nullopt;
}

// The project id of the open library's project with exactly this name, when there is one.
std::optional<std::string> project_id_named(const RulesCommandContext& context, const std::string& name) {
  // A missing glimbra callback, no open library or no snapshot each give none, leaving the action
  // without an id.
  const auto handle = context.glimbra ? context.glimbra() : nullptr;
  if (!handle) return std::nullopt;
  const library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
  if (!snapshot) return std::nullopt;
  if (const library::LibraryProject* project = library::project_named(snapshot.get(), name)) return project->id;
  return std::nullopt;
}

// Removes the rule's id from every capture record; records left empty go.
void clear_rule_history(MetadataStore& metadata, const std::string& rule_id) {
  std::lock_guard lock(metadata.mutex);
  bool changed = false;
  for (auto entry = metadata.captures.begin(); entry != metadata.captures.end();) {
    auto& ids = entry->second.appliedRuleIDs;
    // std::erase removes every copy of the id in this record.
    if (std::erase(ids, rule_id) != 0) {
      changed = true;
      if (is_empty_record(entry->second)) {
        // erase returns the next entry, so the loop must not also advance the iterator on this
        // path.
        entry = metadata.captures.erase(entry);
        continue;
      }
    }
    ++entry;
  }
  if (changed) mark_metadata_changed(metadata);
}

CommandResult commit_failure(const RulesCommandContext& context, std::string_view text) {
  // Every failing commit records one error_shown statistic before replying.
  record_statistics(context.record, error_shown_event("rules", "rule_failed"));
  return CommandResult::failure(text);
}

Json commit_reply(std::uint64_t applied, const std::vector<std::string>& failures, const char* title) {
  return Json{{"applied", applied}, {"failures", failures}, {"failureTitle", title}};
}

// rules_disable and rules_delete: change, record, forget the rule's failures.
CommandResult change_one_rule(const RulesCommandContext& context, const std::string& id, const char* statistic,
                              const std::function<void(std::vector<Rule>&, const std::string&)>& change) {
  if (auto failure = change_rules(context.rules, [&](std::vector<Rule>& rules) { change(rules, id); })) {
    return CommandResult::failure(std::move(*failure));
  }
  record_statistics(context.record, statistics_event("rule_changed", Json{{"action", statistic}}));
  clear_rule_failure(context.failures, id, context.emit);
  return CommandResult::success(nullptr);
}

}  // namespace

bool is_rule_id(std::string_view id) {
  // The id is "r" followed by 32 hex digits of either case, 33 characters in all.
  if (id.size() != 33 || id[0] != 'r') return false;
  return std::all_of(id.begin() + 1, id.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

Json rule_commit_event(const Rule& committed, const std::optional<Rule>& stored) {
  // Switching on requires a stored rule that was off, an enabled committed rule, and otherwise the
  // same rule: name equal after trimming, equal condition, same action kind and target. A project
  // id gained or changed does not count, and scope and activeFrom are not compared.
  const bool switched_on =
      stored && !stored->isEnabled && committed.isEnabled && trim_white_space(committed.name) == stored->name &&
      committed.condition == stored->condition && committed.action.index() == stored->action.index() &&
      action_target(committed.action) == action_target(stored->action);
  if (switched_on) return statistics_event("rule_changed", Json{{"action", "enabled"}});
  return statistics_event(
      "rule_saved", Json{{"condition", condition_statistic(committed.condition)},
                         {"rule_action", action_statistic(committed.action)},
                         {"scope", committed.scope == RuleScope::futureOnly ? "future_only" : "existing_and_future"},
                         {"edit", stored.has_value()}});
}

CommandResult rules_all(RulesStore& store) {
  Json list = Json::array();
  for (const Rule& rule : rules_snapshot(store)) list.push_back(rule_to_json(rule));
  return CommandResult::success(std::move(list));
}

CommandResult rules_commit(const RulesCommandContext& context, Rule rule, bool clear_history) {
  // Metadata is loaded first, so a load problem stops the commit before the store is touched.
  if (auto problem = ensure_metadata_loaded(context.metadata)) return commit_failure(context, *problem);
  const std::optional<Rule> stored = stored_rule(rules_snapshot(context.rules), rule.id);
  // The event compares the rule as sent, before trimming or filling in a project id, with the
  // stored rule from before this save.
  const Json event = rule_commit_event(rule, stored);
  // Only an action without an id is filled in; a name with no matching project leaves it without
  // one.
  if (auto* move = std::get_if<MoveToProject>(&rule.action); move && !move->projectId) {
    move->projectId = project_id_named(context, move->project);
  }
  // The trimmed name is what gets checked and stored, so a name of only spaces fails as empty.
  rule.name = std::string(trim_white_space(rule.name));
  if (auto failure = rule_check_failure(rule)) return commit_failure(context, *failure);

  // An existing rule with this id is replaced in place, keeping its position; otherwise the rule
  // is appended.
  const auto saved = change_rules(context.rules, [&](std::vector<Rule>& rules) {
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == rule.id; });
    if (found != rules.end()) {
      *found = rule;
    } else {
      rules.push_back(rule);
    }
  });
  if (saved) return commit_failure(context, *saved);
  // The statistic is recorded only after the save succeeded.
  record_statistics(context.record, event);

  if (clear_history) {
    // History is cleared after the save, so a failure here replies with an error while the rule
    // stays saved with its history intact.
    if (auto problem = ensure_metadata_loaded(context.metadata)) return commit_failure(context, *problem);
    clear_rule_history(context.metadata, rule.id);
  }
  // A disabled rule is not run; the reply reports zero applied and no failures.
  if (!rule.isEnabled) return CommandResult::success(commit_reply(0, {}, kSomethingWentWrongTitle));

  RulesRunResult result;
  try {
    result = context.run_rules();
  } catch (const std::exception& error) {
    // A run that throws leaves the saved rule in place; its message becomes the command's failure.
    return commit_failure(context, error.what());
  }
  // Other rules' new failures go out as a notice; this rule's failures travel in the reply below.
  report_rules_failures(result, rule.id, context.emit, context.record);

  std::vector<std::string> failures;
  // Every failure this rule had in this run is included, not only new ones, and a repeated text
  // appears each time it arose.
  for (const auto& [id, text] : result.failures) {
    if (id == rule.id) failures.push_back(text);
  }
  const auto count = result.applied_counts.find(rule.id);
  // A rule absent from applied_counts acted on nothing, so it reports zero.
  const std::uint64_t applied = count == result.applied_counts.end() ? 0 : count->second;
  if (!failures.empty()) record_statistics(context.record, error_shown_event("rules", "rule_failed"));
  return CommandResult::success(commit_reply(applied, failures, failure_title(failures, result.action_needed_texts)));
}

CommandResult rules_disable(const RulesCommandContext& context, const std::string& id) {
  return change_one_rule(context, id, "disabled", [](std::vector<Rule>& rules, const std::string& target) {
    const auto found = std::find_if(rules.begin(), rules.end(), [&](const Rule& rule) { return rule.id == target; });
    // An unknown id changes no rule, yet the command still succeeds and clears that id's failures.
    if (found != rules.end()) found->isEnabled = false;
  });
}

CommandResult rules_delete(const RulesCommandContext& context, const std::string& id) {
  return change_one_rule(context, id, "deleted", [](std::vector<Rule>& rules, const std::string& target) {
    // Every rule with this id is removed; an unknown id removes nothing and still succeeds.
    std::erase_if(rules, [&](const Rule& rule) { return rule.id == target; });
  });
}

}  // namespace glimbra::rules
