// Routes one call of the page: the shell's own calls against the permission list, everything else to the
// command handler; and the JSON envelope every answer travels in.
#pragma once

#include <string>
#include <vector>

#include "ipc/app_handle.h"
#include "ipc/host.h"
#include "ipc/runtime.h"
#include "shell/builder.h"

namespace glimbra::shell {

// The shell's own calls, as the host implements them.
using ShellCall = std::function<void(const std::string& name, const Json& args, CommandReply reply)>;

struct CallRouting {
  const std::vector<std::string>* permissions;  // the shell calls the page may make
  const std::set<Service>* services;
  const CommandHandler* command;
  ShellCall shell_call;
};

// The shell call run on the main loop, from whatever thread routes the call.
ShellCall on_main_loop(ShellCall call);

// Answers `reply` exactly once, possibly from another thread.
void route_page_call(AppHandle& app, const CallRouting& routing, const std::string& name, Json args,
                     CommandReply reply);

// Answers the built-in application and window calls on the main thread and returns true; false for other
// names. Without a window (the test bridge) the window calls answer harmlessly: theme "dark", the rest null.
bool answer_builtin_call(AppHandle& app, const std::string& version, const std::string& name, const Json& args,
                         const CommandReply& reply);

// {"ok":true,"value":...} or {"ok":false,"error":"..."}.
std::string envelope_text(CommandResult result);

// Takes a finished envelope's text on the thread that wrote it and may leave another, smaller text in its place
// to be sent instead (the window parks large replies for its page to fetch).
using EnvelopeHandOver = std::function<void(std::string& text)>;

// The answer to one page call, for a host that delivers text on the main loop: the envelope is written on the
// thread that answers (a worker, for every command), so no reply's text is built on the main loop, and `send`
// gets it on the main loop exactly once. After a large answer the freed memory goes back to the system.
CommandReply envelope_reply(Runtime& runtime, std::function<void(std::string)> send, EnvelopeHandOver hand_over = {});

// The envelope that sends the page to fetch its reply, kept under `token`, from the app origin.
std::string fetch_envelope_text(const std::string& token);

// The text of a JSON value for the page; invalid UTF-8 becomes U+FFFD.
std::string json_text(const Json& value);

}  // namespace glimbra::shell
