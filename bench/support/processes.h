// Running one side of a benchmark in a fresh process of the benchmark itself, and finding the processes it starts.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace glimbra::bench {

// Runs this executable again with `args` and waits for it; its standard output when it ended with status 0.
// `usage`, when given, receives the child's resource usage (its own peak resident memory among it).
std::optional<std::string> run_self(const std::vector<std::string>& args, rusage* usage = nullptr);

// The processes whose parent is this process, zombies included.
std::vector<pid_t> child_processes();

}  // namespace glimbra::bench
