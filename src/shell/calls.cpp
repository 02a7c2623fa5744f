/*
 * Decides where each page call goes and wraps every answer in a JSON envelope. Shell calls, named
 * "plugin:<plugin>|<call>", must be on the permission list and have their service present; other
 * names go to the command handler. envelope_reply builds the envelope on the answering thread and
 * sends it once on the main loop through answer_once_on_main, asking the allocator to return
 * memory after a large answer.
 */
#include "shell/calls.h"

#include <algorithm>

#include <glib.h>

#include "base/json_text.h"
#include "ipc/dispatch.h"
#include "platform/allocator.h"
#include "shell/main_loop.h"

namespace glimbra::shell {

namespace {

// Answers from this size on leave megabytes to the allocator, which keeps freed memory unless asked to give it back.
constexpr size_t kLargeAnswer = size_t{1} << 20;
// Time for the host to let go of its copy of a large answer before the freed memory is handed back.
constexpr guint kReleaseDelayMs = 1000;

// The plugin a shell call belongs to: "plugin:dialog|open" belongs to "dialog".
std::string plugin_of(const std::string& name) {
  // Only called once route_page_call has seen the "plugin:" prefix, whose 7 characters are
  // skipped: "plugin:dialog|open" has its bar at 13, giving substr(7, 6) = "dialog". A name
  // without a bar yields an empty plugin, which service_present refuses.
  auto bar = name.find('|');
  return bar == std::string::npos ? std::string() : name.substr(7, bar - 7);
}

bool service_present(const std::set<Service>& services, const std::string& plugin) {
  // The app and window plugins need no service; any plugin not named here is refused.
  if (plugin == "app" || plugin == "window") return true;
  if (plugin == "dialog") return services.contains(Service::dialog);
  if (plugin == "opener") return services.contains(Service::opener);
  if (plugin == "updater") return services.contains(Service::updater);
  return false;
}

std::string text_arg(const Json& args, const char* key) {
  auto found = args.find(key);
  return found != args.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

bool answer_builtin_call(AppHandle& app, const std::string& version, const std::string& name, const Json& args,
                         const CommandReply& reply) {
  if (name == "plugin:app|version") {
    reply(CommandResult::success(version));
    return true;
  }
  if (name != "plugin:window|theme" && name != "plugin:window|set_theme" &&
      name != "plugin:window|set_background_color") {
    return false;
  }
  std::string label = text_arg(args, "label");
  // An empty or absent label means the window labelled "main".
  Window* window = app.window(label.empty() ? "main" : label);
  if (!window) {
    reply(CommandResult::success(name == "plugin:window|theme" ? Json("dark") : Json(nullptr)));
    return true;
  }
  if (name == "plugin:window|theme") {
    auto theme = window->theme();
    reply(CommandResult::success(!theme ? Json(nullptr) : Json(*theme == Theme::light ? "light" : "dark")));
  } else if (name == "plugin:window|set_theme") {
    std::string value = text_arg(args, "value");
    // Any value other than "light" or "dark", including none, clears the forced theme so the
    // window follows the system again.
    window->set_theme(value == "light"  ? std::optional(Theme::light)
                      : value == "dark" ? std::optional(Theme::dark)
                                        : std::nullopt);
    reply(CommandResult::success(nullptr));
  } else {
    auto color = parse_hex_color(text_arg(args, "color"));
    if (!color) {
      reply(CommandResult::failure("invalid color: expected #rrggbb"));
    } else {
      window->set_background_color(*color);
      reply(CommandResult::success(nullptr));
    }
  }
  return true;
}

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string envelope_text(CommandResult result) {
  if (!result.ok) {
    std::string text = R"({"ok":false,"error":)";
    append_json_string(text, result.error);
    text += '}';
    return text;
  }
  static constexpr std::string_view kHead = R"({"ok":true,"value":)";
  // value_text, when set, is already the value's JSON text; otherwise the Json value is serialized
  // after the head.
  if (!result.value_text.empty()) {
    // The value's text becomes the envelope in place: its writer left room for the few bytes around it.
    std::string text = std::move(result.value_text);
    text.insert(0, kHead);
    text += '}';
    return text;
  }
  std::string text(kHead);
  append_json_text(text, result.value);
  text += '}';
  return text;
}

std::string fetch_envelope_text(const std::string& token) {
  std::string text = R"({"fetch":)";
  append_json_string(text, token);
  text += '}';
  return text;
}

CommandReply envelope_reply(Runtime& runtime, std::function<void(std::string)> send, EnvelopeHandOver hand_over) {
  auto deliver = answer_once_on_main<std::string>(
      [&runtime, send = std::move(send)](std::string text) {
        // Measured before the move, because once send takes the text its size is no longer known
        // here.
        const bool large = text.size() >= kLargeAnswer;
        send(std::move(text));
        if (!large) return;
        // A second later a blocking task on the runtime gives freed memory back, off the main
        // loop; the runtime is held by address and must outlive the timer.
        g_timeout_add_once(
            kReleaseDelayMs,
            [](gpointer data) { static_cast<Runtime*>(data)->spawn_blocking([] { platform::release_free_memory(); }); },
            &runtime);
      },
      envelope_text(CommandResult::failure("The command ended without an answer")));
  // hand_over sees the text first, on the answering thread, and may swap it for a smaller one
  // before delivery.
  return [deliver = std::move(deliver), hand_over = std::move(hand_over)](CommandResult result) {
    std::string text = envelope_text(std::move(result));
    if (hand_over) hand_over(text);
    deliver(std::move(text));
  };
}

ShellCall on_main_loop(ShellCall call) {
  return [call = std::move(call)](const std::string& name, const Json& args, CommandReply reply) {
    // name and args are copied into the task, since the caller's references may be gone when the
    // main loop runs it.
    post_to_main([call, name, args, reply = std::move(reply)]() mutable { call(name, args, std::move(reply)); });
  };
}

void route_page_call(AppHandle& app, const CallRouting& routing, const std::string& name, Json args,
                     CommandReply reply) {
  if (args.is_null()) args = Json::object();
  if (name.rfind("plugin:", 0) == 0) {
    // A shell call passes only if its exact name is in the permission list and its plugin's
    // service is present; either missing gives "not allowed".
    bool allowed =
        std::find(routing.permissions->begin(), routing.permissions->end(), name) != routing.permissions->end() &&
        service_present(*routing.services, plugin_of(name));
    if (!allowed) return reply(CommandResult::failure("Command " + name + " not allowed"));
    return routing.shell_call(name, args, std::move(reply));
  }
  if (!args.is_object()) return reply(CommandResult::failure("Command arguments must be a JSON object"));
  // A command handler that is unset, or that returns false for the name, leaves the call
  // unanswered, so the not-found failure answers it.
  if (!*routing.command || !(*routing.command)(app, CommandRequest{name, std::move(args), reply})) {
    reply(CommandResult::failure(command_not_found_text(name)));
  }
}

}  // namespace glimbra::shell
