// The back end's handlers that the host registers at start: set-up, commands, the thumbnail scheme, events.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ipc/app_handle.h"
#include "ipc/command_table.h"
#include "ipc/host.h"

namespace glimbra {

// Window events as hosts deliver them.
struct WindowEvent {
  enum class Kind { focus_changed, close_requested, destroyed, theme_changed };
  Kind kind;
  bool focused = false;       // for focus_changed: true when the window gained the focus
  Theme theme = Theme::dark;  // for theme_changed
};

enum class RunEvent { ready, exit_requested, exit };

struct AppState;

// The running program as set-up made it: its state and the commands that serve the page.
struct Program {
  std::shared_ptr<AppState> state;
  CommandTable commands;
};

// Runs once on the main thread before any command, scheme request or window event and fills `program`; an
// error text ends start-up.
std::optional<std::string> setup_app(Program& program, AppHandle& app, bool updater_configured);

// The command handler: true when the command was recognised and started.
bool invoke_command(const Program& program, AppHandle& app, CommandRequest request);

// The asynchronous handler of the "thumb" scheme; answers through `respond`, possibly from another thread.
void thumb_protocol_handler(const Program& program, const SchemeRequest& request, const SchemeResponder& respond);

void on_window_event(const Program& program, AppHandle& app, const std::string& label, const WindowEvent& event);

void on_run_event(const Program& program, RunEvent event);

}  // namespace glimbra
