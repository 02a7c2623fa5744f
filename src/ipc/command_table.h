// The page's commands as one declarative list: each name with its argument keys and kinds in reading
// order, where its work runs, and its body.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/app_handle.h"
#include "ipc/host.h"

namespace glimbra {

enum class ArgKind {
  text,              // a string
  optional_text,     // a string, or null / missing
  boolean,           // true or false
  optional_boolean,  // true, false, or null / missing
  texts,             // an array of strings
  record,            // what the owning body's record reader accepts
  optional_number,   // an integer 0..4294967295, or null / missing
};

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

// task: the body runs on a runtime worker; pool: on the blocking pool, because it waits on files or time.
enum class Runs { task, pool };

// The reply, or nothing when the command must not answer (the program is restarting).
using CommandBody = std::function<std::optional<CommandResult>(AppHandle& app, const Json& args)>;

struct CommandSpec {
  std::string_view name;
  std::vector<ArgSpec> args;
  Runs runs;
  CommandBody body;
};

using CommandTable = std::vector<CommandSpec>;

// Reads the declared arguments in order and returns the text of the first that fails ("invalid args
// `{key}` for command `{name}`: " and the reason), or nothing. Reading stops before the first record
// argument: a body with a record reads all its arguments itself, with the record's own reader, in the
// same order, so its first failure is the one reported.
std::optional<std::string> read_declared_args(const CommandSpec& command, const Json& args);

}  // namespace glimbra
