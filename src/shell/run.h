// Start-up: builds the configuration, registers the back end's handlers with a host and runs it.
#pragma once

#include <memory>

#include "program/app_context.h"
#include "shell/builder.h"
#include "shell/single_instance.h"
#include "shell/window_app.h"

namespace glimbra::shell {

// Builds the configuration on a thread with an 8 MiB stack; a failure ends the process.
AppContext build_context_on_large_stack();

// The back end's registrations, in their fixed order, each bound to the program that set-up fills.
Builder program_builder(const std::shared_ptr<Program>& program, bool updater_configured);

// The back end's part in the host's run events (ready, exit).
RunEventHandler run_events(const std::shared_ptr<Program>& program);

// The window's page (the embedded files under the window's policy) and the web view's folders.
WindowOptions window_options(const AppContext& context);

// The policy of the page in the window: `policy` with fetching allowed from the address of the parked replies
// and from nowhere else.
SecurityPolicy window_policy(SecurityPolicy policy);

// The text of `policy` as sent with the page's HTML: with the script digests of the embedded page.
std::string page_policy(const SecurityPolicy& policy);

// The program in its window, ready to run, once this launch is the user's one Glimbra Pro.
struct WindowedProgram {
  std::shared_ptr<Program> program;
  std::unique_ptr<WindowApp> app;  // none when this launch handed over or does not run
  // Last, so it is let go first and no handover reaches a window on its way out.
  std::unique_ptr<SingleInstance> instance;
};

// Opens the display and claims the program's application id; the window comes forward whenever a later launch
// hands over. A failure to open the display ends the process.
WindowedProgram windowed_program(const AppContext& context);

// Runs the program in its window until the window closes, or hands over to the one already running; never
// returns.
[[noreturn]] void run();

// Runs the back end behind the loopback test bridge, without any window; never returns.
[[noreturn]] void run_test_bridge();

// The entry point: `run`, or the test bridge when asked for.
[[noreturn]] void app_main(bool test_bridge);

}  // namespace glimbra::shell
