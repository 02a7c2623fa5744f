// The program's command table: every command the page may call, and its dispatch.
#pragma once

#include "ipc/app_handle.h"
#include "ipc/command_table.h"
#include "ipc/host.h"

namespace glimbra {

// Every command the program answers.
const CommandTable& program_commands();

// Starts the named command of the program's table as a task and returns true; returns false for an unknown
// name, releasing the request unanswered (the host then answers "Command {name} not found").
bool dispatch_command(AppHandle& app, CommandRequest request);

}  // namespace glimbra
