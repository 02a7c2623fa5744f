/*
 * Finds a request's command by exact name and queues its run on the worker pool or the blocking
 * pool, as the spec says. The run reads the declared arguments, calls the body and replies with
 * its result or the failure text.
 */
#include "ipc/dispatch.h"

#include <exception>
#include <memory>

namespace glimbra {

namespace {

constexpr std::size_t kShortestName = 9;
constexpr std::size_t kLongestName = 27;

void run_command(const CommandSpec& command, CommandRequest& request) {
  ArgValues values;
  // On a reading error the body never runs, and the failure text is the reply.
  if (auto error = read_declared_args(command, request.args, values)) {
    request.reply(CommandResult::failure(std::move(*error)));
    return;
  }
  std::optional<CommandResult> result;
  try {
    result = command.body(values);
  } catch (const std::exception& error) {
    result = CommandResult::failure(error.what());
  }
  // A body returning nothing leaves the request unanswered.
  if (result) request.reply(std::move(*result));
}

}  // namespace

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

bool dispatch_from(const CommandTable& table, Runtime& runtime, CommandRequest request) {
  // Names outside this length range cannot be in the table and are refused before the scan.
  if (request.name.size() < kShortestName || request.name.size() > kLongestName) return false;
  const CommandSpec* found = nullptr;
  for (const CommandSpec& command : table) {
    if (command.name == request.name) {
      found = &command;
      break;
    }
  }
  if (!found) return false;
  // The task keeps a pointer into the table, so the table must outlive every queued run.
  auto shared = std::make_shared<CommandRequest>(std::move(request));
  if (found->runs == Runs::pool) {
    // The task's whole work waits on files or time: it goes to the blocking pool so the workers stay free.
    runtime.spawn_blocking([found, shared] { run_command(*found, *shared); });
  } else {
    runtime.spawn([found, shared] { run_command(*found, *shared); });
  }
  return true;
}

}  // namespace glimbra
