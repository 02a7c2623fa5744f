/*
 * Runs shell commands for tests through popen, reading their merged output to the end, and quotes
 * text for the shell.
 */
#include "support/command_output.h"

#include <sys/wait.h>

#include <cstdio>

namespace glimbra::testing {

CommandOutput run_command(const std::string& command) {
  CommandOutput result;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = ::pclose(pipe);
  // pclose gives a wait status; a command ended by a signal keeps exit code -1.
  if (status != -1 && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  // Each single quote closes the quote, adds an escaped quote and reopens it: it's becomes
  // 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace glimbra::testing
