// Running a shell command from a test and keeping what it printed.
#pragma once

#include <string>

namespace glimbra::testing {

struct CommandOutput {
  int exit_code = -1;  // -1 when the command could not run or did not exit normally
  std::string output;  // standard output and standard error together
};

// Runs `command` through /bin/sh with standard error joined to standard output.
CommandOutput run_command(const std::string& command);

// `text` quoted for /bin/sh.
std::string shell_quoted(const std::string& text);

}  // namespace glimbra::testing
