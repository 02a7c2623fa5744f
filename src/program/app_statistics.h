// The program's side of the usage statistics: the hooks the library sinks record through, the start-up and
// activity passes, the sender thread and the facts of the state snapshot.
#pragma once

#include <optional>

#include "analytics/snapshot.h"
#include "ipc/app_handle.h"
#include "program/app_state.h"

namespace glimbra {

// Points the library sinks' statistics hooks at the state's statistics.
void connect_statistics_hooks(AppState& state);

// Called by setup_app once the state is managed: fills the library hooks, starts the start-up pass on the
// blocking pool (only with a statistics service) and the sender thread. `existing_install`: the settings read
// at start name a Glimbra folder or hold an onboarding answer.
void start_statistics(AppHandle& app, AppState& state, bool existing_install);

// On each focus of the main window while statistics are available: one activity pass on the blocking pool;
// a focus while one is under way starts none.
void note_window_focus(AppHandle& app, AppState& state);

// The counts and choices of the running program; none while settings.json cannot be read or the Glimbra
// folder has no finished scan.
std::optional<analytics::SnapshotFacts> gather_state_snapshot(AppState& state);

}  // namespace glimbra
