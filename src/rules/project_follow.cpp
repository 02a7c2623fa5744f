/*
 * Finds rules whose move-to-project action points at one project and rewrites them to a new name
 * and id. A read-only snapshot is checked first, so the store is changed only when some rule
 * matches.
 */
#include "rules/project_follow.h"

#include <algorithm>

namespace glimbra::rules {

bool action_names_project(const Action& action, const std::string& project_id, const std::string& project_name) {
  const auto* move = std::get_if<MoveToProject>(&action);
  if (move == nullptr) return false;
  // A stored id decides alone, so an action with an id never matches by name; an action without
  // one matches only the exact old name.
  return move->projectId ? *move->projectId == project_id : move->project == project_name;
}

std::optional<std::string> rules_follow_project_change(RulesStore& store, const std::string& old_id,
                                                       const std::string& old_name, const std::string& new_id,
                                                       const std::string& new_name) {
  const std::vector<Rule> rules = rules_snapshot(store);
  const auto names_old = [&](const Rule& rule) { return action_names_project(rule.action, old_id, old_name); };
  // Returning nullopt here means nothing was written and nothing failed.
  if (std::none_of(rules.begin(), rules.end(), names_old)) return std::nullopt;
  return change_rules(store, [&](std::vector<Rule>& copy) {
    for (Rule& rule : copy) {
      // The whole action is replaced, so an action that matched by name alone also gains the new
      // id.
      if (names_old(rule)) rule.action = MoveToProject{new_name, new_id};
    }
  });
}

}  // namespace glimbra::rules
