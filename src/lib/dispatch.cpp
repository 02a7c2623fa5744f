#include "lib/dispatch.h"

#include <functional>
#include <string_view>
#include <unordered_map>

namespace glimbra {

namespace {

using CommandBody = std::function<CommandResult(AppHandle& app, const Json& args)>;

// Stands in for the command table until the real commands arrive: answers `echo` (or "pong") and sends the
// arguments back as the event "ping" from its worker thread, so hosts can test both directions.
CommandResult ping(AppHandle& app, const Json& args) {
  app.emit("ping", args);
  if (args.is_object() && args.contains("echo")) return CommandResult::success(args["echo"]);
  return CommandResult::success("pong");
}

const std::unordered_map<std::string_view, CommandBody>& command_table() {
  static const std::unordered_map<std::string_view, CommandBody> table{
      {"ping", ping},
  };
  return table;
}

}  // namespace

std::string command_not_found_text(const std::string& name) { return "Command " + name + " not found"; }

bool dispatch_command(AppHandle& app, CommandRequest request) {
  auto found = command_table().find(request.name);
  if (found == command_table().end()) return false;
  app.runtime().spawn([&app, body = found->second, request = std::move(request)]() mutable {
    CommandResult result;
    try {
      result = body(app, request.args);
    } catch (const std::exception& error) {
      result = CommandResult::failure(error.what());
    }
    request.reply(std::move(result));
  });
  return true;
}

}  // namespace glimbra
