// The program's command table: every command the page may call, each body bound to the part of the state it
// serves.
#pragma once

#include "ipc/app_handle.h"
#include "ipc/command_table.h"

namespace glimbra {

struct AppState;

// Every command the program answers, over this host and this state, which must outlive the table.
CommandTable program_commands(AppHandle& app, AppState& state);

}  // namespace glimbra
