// Rules that move captures into a project keep naming it after the project's folder is renamed.
#pragma once

#include <optional>
#include <string>

#include "rules/rules_store.h"

namespace glimbra::rules {

// Whether a "moveToProject" action names the project: by id when it has one, else by exact name.
bool action_names_project(const Action& action, const std::string& project_id, const std::string& project_name);

// Every rule naming the old project gets the new name and id, in one write; nothing is written when no rule
// names it. The failure text (read problem or save failure), or none.
std::optional<std::string> rules_follow_project_change(RulesStore& store, const std::string& old_id,
                                                       const std::string& old_name, const std::string& new_id,
                                                       const std::string& new_name);

}  // namespace glimbra::rules
