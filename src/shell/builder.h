// The registrations a host is built from: services, set-up hook, scheme handlers and event handlers.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ipc/app_handle.h"
#include "ipc/host.h"
#include "program/app.h"

namespace glimbra::shell {

using SetupHook = std::function<std::optional<std::string>(AppHandle&)>;
using SchemeHandler = std::function<void(AppHandle&, SchemeRequest, SchemeResponder)>;
using WindowEventHandler = std::function<void(AppHandle&, const std::string& label, const WindowEvent&)>;
// Takes a page's command on the worker that read its message; false for a name it does not know.
using CommandHandler = std::function<bool(AppHandle&, CommandRequest)>;
using RunEventHandler = std::function<void(AppHandle&, RunEvent)>;

// Services a host offers to the page besides the built-in application and window calls.
enum class Service { dialog, opener, updater };

struct Builder {
  std::set<Service> services;
  SetupHook setup;
  std::vector<std::pair<std::string, SchemeHandler>> schemes;
  WindowEventHandler window_event;
  CommandHandler command;

  Builder& service(Service added) {
    services.insert(added);
    return *this;
  }
  Builder& setup_hook(SetupHook hook) {
    setup = std::move(hook);
    return *this;
  }
  Builder& scheme(std::string name, SchemeHandler handler) {
    schemes.emplace_back(std::move(name), std::move(handler));
    return *this;
  }
  Builder& on_window_event(WindowEventHandler handler) {
    window_event = std::move(handler);
    return *this;
  }
  Builder& command_handler(CommandHandler handler) {
    command = std::move(handler);
    return *this;
  }
};

}  // namespace glimbra::shell
