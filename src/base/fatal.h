// Ends the process with a one-line message on standard error, for failures that leave nothing to run.
#pragma once

#include <string_view>

namespace glimbra {

// Writes `text` and a line break to standard error and exits with status 101 without running destructors,
// so it is safe from any thread.
[[noreturn]] void fatal(std::string_view text);

}  // namespace glimbra
