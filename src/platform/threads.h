// Named threads: every long-lived thread of the program carries a name that shows in debuggers and `top -H`.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace glimbra::platform {

// Names the calling thread; Linux keeps at most 15 bytes, so longer names are cut. Never the main thread: its
// name is the process's own.
void set_current_thread_name(const std::string& name);

// Starts a thread that names itself before running `body`. Throws std::system_error when no thread can be made.
std::thread spawn_named_thread(std::string name, std::function<void()> body);

// Runs `body` on a new thread named `name` with a stack of `stack_bytes`, and waits for it to end. The errno
// when no such thread can be made (`body` has not run then).
int run_on_thread_with_stack(const std::string& name, std::size_t stack_bytes, const std::function<void()>& body);

}  // namespace glimbra::platform
