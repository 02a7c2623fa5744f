// The page's rules commands: listing, saving (which runs the rules at once), switching off and removing.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "feature_events/feature_events.h"
#include "ipc/host.h"
#include "library/library_handle.h"
#include "metadata/metadata_store.h"
#include "rules/rule_failures.h"
#include "rules/rules_store.h"

namespace glimbra::rules {

inline constexpr const char* kRuleNotSavedText = "That rule could not be saved.";
inline constexpr const char* kRuleNeedsCollectionText = "Choose a Collection for this rule, or choose another action.";
inline constexpr const char* kRuleIncompleteText = "Please finish the rule before saving it.";

struct RulesCommandContext {
  RulesStore& rules;
  MetadataStore& metadata;
  RuleFailures& failures;
  // The Glimbra folder's library, or none while no folder is open.
  std::function<std::shared_ptr<library::LibraryHandle>()> glimbra;
  EventEmitter emit;
  StatisticsRecorder record;
  // One rules run that starts after the call, waited for.
  std::function<RulesRunResult()> run_rules;
};

// Whether the id is "r" and 32 hexadecimal digits.
bool is_rule_id(std::string_view id);

// The statistics event of a commit: "rule_changed" enabled when the commit only switches a stored rule back
// on, else "rule_saved" with the rule's condition, action, scope and whether it replaced a stored rule.
Json rule_commit_event(const Rule& committed, const std::optional<Rule>& stored);

CommandResult rules_all(RulesStore& store);
CommandResult rules_commit(const RulesCommandContext& context, Rule rule, bool clear_history);
CommandResult rules_disable(const RulesCommandContext& context, const std::string& id);
CommandResult rules_delete(const RulesCommandContext& context, const std::string& id);

}  // namespace glimbra::rules
