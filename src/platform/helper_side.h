// The side of a helper program started by spawn_child (child_process.h): its standard input and output are the
// socket to the program that started it, and it keeps its own resources in bounds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace glimbra::platform {

// No core files, and at most `address_space_bytes` of address space: an allocation past it fails.
void limit_own_resources(std::uint64_t address_space_bytes);

// SIGALRM, at its default, ends this process once `ms` milliseconds have passed, unless the alarm is set again
// first; 0 cancels it.
void set_own_alarm(long ms);

// Writes all of `size` bytes to the parent; false once it has gone.
bool send_to_parent(const void* data, std::size_t size);

enum class ParentRead : std::uint8_t {
  whole,          // all the bytes asked for
  end_of_stream,  // the parent closed its end before the first byte
  broken,         // a failure, or the end in the middle
};

// Reads exactly `size` bytes from the parent.
ParentRead receive_from_parent(void* out, std::size_t size);

}  // namespace glimbra::platform
