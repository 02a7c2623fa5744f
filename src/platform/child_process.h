// Helper programs run as child processes that talk to this process over one socket, with deadlines on every wait.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace glimbra::platform {

using Deadline = std::chrono::steady_clock::time_point;

// A running child: `socket` is our end of the stream socket that is its standard input and output.
struct ChildProcess {
  pid_t pid = -1;
  int socket = -1;
};

// Starts `program` (an absolute path, run directly: no shell and no search) with no arguments, our environment, a
// socket as its standard input and output, our standard error, every other descriptor closed and every signal at its
// default. Never forks this (multithreaded) process. None when it cannot be started.
std::optional<ChildProcess> spawn_child(const std::string& program);

// Writes all of `size` bytes, or fails at the deadline or when the child has gone.
bool send_to_child(const ChildProcess& child, const void* data, size_t size, Deadline deadline);

// Reads exactly `size` bytes, or fails at the deadline or at the end of the stream.
bool receive_from_child(const ChildProcess& child, void* out, size_t size, Deadline deadline);

// True when the socket is open both ways with nothing to read, which is how an idle child looks. A child that has
// ended or is ending (its end closed, the kernel not yet done with it) or that spoke out of turn is not quiet.
// Never waits.
bool child_is_quiet(const ChildProcess& child);

enum class ReplyStart {
  arrived,    // at least one byte of a reply can be read
  hung_up,    // the child closed its end (it ended) before sending anything
  timed_out,  // the deadline passed first
};

// Waits for the first byte of the child's reply without taking it.
ReplyStart wait_for_reply(const ChildProcess& child, Deadline deadline);

// Whether the child has ended; an ended child is reaped here and its pid forgotten, so it is never signalled again.
// A child that cannot be waited for counts as ended.
bool child_has_ended(ChildProcess& child);

// Sends the child SIGKILL and leaves it to its owner, who still ends it with end_child. Only for a child that has not
// been reaped (its pid cannot have been reused).
void kill_child(const ChildProcess& child);

// Kills the child (SIGKILL) unless it was reaped already, reaps it and closes our socket; the struct is left empty.
void end_child(ChildProcess& child);

}  // namespace glimbra::platform
