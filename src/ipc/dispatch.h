// Matching a command name against the command table and starting its task on the runtime.
#pragma once

#include "ipc/command_table.h"
#include "ipc/host.h"
#include "ipc/runtime.h"

namespace glimbra {

// Starts the named command of the table as a task and returns true; returns false for an unknown name,
// releasing the request unanswered (the host then answers "Command {name} not found").
bool dispatch_from(const CommandTable& table, Runtime& runtime, CommandRequest request);

// The text a host answers for a name the table does not hold.
std::string command_not_found_text(const std::string& name);

}  // namespace glimbra
