// The rules as the application state wires them: the run's and the commands' contexts, the readiness parts
// of both sources, the rules' part in project renames, and the "rules" worker.
#pragma once

#include "fileops/context.h"
#include "ipc/app_handle.h"
#include "rules/readiness.h"
#include "rules/rules_commands.h"
#include "rules/rules_run.h"

namespace glimbra {

struct AppState;

rules::RulesRunContext rules_run_context(AppHandle& app, AppState& state);

rules::RulesCommandContext rules_command_context(AppHandle& app, AppState& state);

// The rules store's read check and the rules that follow a renamed project.
fileops::RulesHooks project_rules_hooks(AppState& state);

// The Glimbra folder's part (unavailable while no library is open) and the Screenshots part, read under the
// source's mutex.
rules::ReadinessPart glimbra_readiness_part(AppState& state);
rules::ReadinessPart screenshots_readiness_part(AppState& state);

// Starts the "rules" worker and points the library sinks' rules hook at it. Throws std::system_error when the
// thread cannot be created.
void start_rules_worker(AppHandle& app, AppState& state);

// Asks the worker for a run; nothing before it has started.
void request_rules_run(AppState& state);

}  // namespace glimbra
