// How much memory the machine has, and how much a process of ours holds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace glimbra::platform {

// The machine's physical memory in bytes; none when the system does not say.
std::optional<uint64_t> physical_memory_bytes();

// The resident memory of process `pid` in bytes (from /proc); none when it has gone or cannot be read.
std::optional<uint64_t> resident_bytes(pid_t pid);

}  // namespace glimbra::platform
