// Start-up: builds the configuration, registers the back end's handlers with a host and runs it.
#pragma once

#include "program/app_context.h"
#include "shell/builder.h"

namespace glimbra::shell {

// Builds the configuration on a thread with an 8 MiB stack; a failure ends the process.
AppContext build_context_on_large_stack();

// The back end's registrations, in their fixed order.
Builder program_builder(bool updater_configured);

// The policy of the page in the window: `policy` with fetching allowed from the address of the parked replies
// and from nowhere else.
SecurityPolicy window_policy(SecurityPolicy policy);

// The text of `policy` as sent with the page's HTML: with the script digests of the embedded page.
std::string page_policy(const SecurityPolicy& policy);

// Runs the program in its window until the window closes; never returns.
[[noreturn]] void run();

// Runs the back end behind the loopback test bridge, without any window; never returns.
[[noreturn]] void run_test_bridge();

// The entry point: `run`, or the test bridge when asked for.
[[noreturn]] void app_main(bool test_bridge);

}  // namespace glimbra::shell
