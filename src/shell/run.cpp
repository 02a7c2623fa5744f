#include "shell/run.h"

#include <glib-unix.h>
#include <glib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "base/fatal.h"
#include "platform/app_folders.h"
#include "platform/launch_token.h"
#include "platform/os_error.h"
#include "platform/self_replace.h"
#include "platform/threads.h"
#include "program/app.h"
#include "program/app_state.h"
#include "program/mount_changes.h"
#include "shell/main_loop.h"
#include "shell/test_bridge.h"
#include "shell/web_files.h"
#include "shell/window_app.h"

namespace glimbra::shell {

namespace {

constexpr std::size_t kConfigStack = 8 * 1024 * 1024;
// In the data folder; held by the program that runs for as long as it runs.
constexpr const char* kInstanceLockName = "instance.lock";

// SIGTERM and SIGINT close every window, which takes the same exit path as the user closing the last one.
// The sources are added before the application is built, so a signal that arrives during start-up is kept
// by GLib and acted on once the event loop runs, instead of ending the process with nothing saved.
struct SignalExit {
  std::function<void()> close;
  bool pending = false;
};

SignalExit& exit_on_signals() {
  static SignalExit target;
  for (int signal_number : {SIGTERM, SIGINT}) {
    g_unix_signal_add(
        signal_number,
        [](gpointer) -> gboolean {
          // Posted behind whatever the loop already holds, so the ready pass always comes first.
          if (target.close) {
            post_to_main([] { target.close(); });
          } else {
            target.pending = true;
          }
          return G_SOURCE_CONTINUE;
        },
        nullptr);
  }
  return target;
}

template <class App>
void close_on_signals(SignalExit& target, App* app) {
  target.close = [app] { app->close_all_windows(); };
  if (target.pending) post_to_main([&target] { target.close(); });
}

#ifndef NDEBUG
// The tests' seam for a launch that comes while the program closes: with GLIMBRA_HOLD_EXIT naming a FIFO, the
// program reads it at its last step, its window closed and its stores saved but its process and its place on the
// bus not yet gone, until the test closes the other end. Only the debug build, which the tests run, has it.
void hold_exit_for_tests() {
  const char* fifo = g_getenv("GLIMBRA_HOLD_EXIT");
  if (!fifo) return;
  gchar* ignored = nullptr;
  g_file_get_contents(fifo, &ignored, nullptr, nullptr);
  g_free(ignored);
}
#endif

[[noreturn]] void end_process(int status) {
#ifndef NDEBUG
  hold_exit_for_tests();
#endif
  std::fflush(stdout);
  std::fflush(stderr);
  // Background threads are never joined: they end with the process.
  std::_Exit(status);
}

}  // namespace

AppContext build_context_on_large_stack() {
  std::optional<AppContext> context;
  const int status = platform::run_on_thread_with_stack("config", kConfigStack, [&context] {
    try {
      context = build_app_context();
    } catch (const std::exception& error) {
      fatal(error.what());
    }
  });
  if (status != 0) fatal("unable to create thread with 8MiB stack: " + platform::os_error_text(status));
  return std::move(*context);
}

Builder program_builder(const std::shared_ptr<Program>& program, bool updater) {
  Builder builder;
  builder.service(Service::dialog).service(Service::opener);
  if (updater) builder.service(Service::updater);
  // The mounts are watched by the running program alone: the watch hears the whole system, which tests that set up
  // programs side by side in one process drive by hand (on_mounts_changed).
  builder
      .setup_hook([program, updater](AppHandle& app) {
        std::optional<std::string> error = setup_app(*program, app, updater);
        if (!error) watch_mounts(app, *program->state);
        return error;
      })
      .scheme("thumb",
              [program](AppHandle&, const SchemeRequest& request, const SchemeResponder& respond) {
                thumb_protocol_handler(*program, request, respond);
              })
      .on_window_event([program](AppHandle& app, const std::string& label, const WindowEvent& event) {
        on_window_event(*program, app, label, event);
      })
      .command_handler([program](AppHandle& app, CommandRequest request) {
        return invoke_command(*program, app, std::move(request));
      });
  return builder;
}

RunEventHandler run_events(const std::shared_ptr<Program>& program) {
  return [program](AppHandle&, RunEvent event) { on_run_event(*program, event); };
}

std::string page_policy(const SecurityPolicy& policy) {
  const auto& hashes = embedded_web_files().script_hashes;
  return security_policy_text(policy, {hashes[0], hashes[1]});
}

SecurityPolicy window_policy(SecurityPolicy policy) {
  std::string parked_replies(kAppOrigin);
  parked_replies.append(kParkedReplyPath);
  set_policy_directive(policy, "connect-src", parked_replies);
  return policy;
}

WindowOptions window_options(const AppContext& context) {
  std::string policy = page_policy(window_policy(context.policy));
  return {
      [policy](std::string_view path) { return serve_web_file(embedded_web_files(), path, policy); },
      // Without the user's folders set-up fails, and the program ends, before the page loads.
      platform::web_view_data_folder().value_or(std::filesystem::path()),
      platform::web_view_cache_folder().value_or(std::filesystem::path()),
#ifdef NDEBUG
      false,
#else
      true,
#endif
  };
}

WindowedProgram windowed_program(const AppContext& context) {
  WindowedProgram windowed;
  windowed.program = std::make_shared<Program>();
  const std::string launch_token = platform::launch_token();
  std::string error;
  auto app =
      WindowApp::build(context, program_builder(windowed.program, updates_set_up(context, platform::self_install())),
                       window_options(context), error);
  if (!app) fatal("error while building Glimbra Pro: " + error);
  auto data_folder = platform::app_data_folder();
  windowed.instance = SingleInstance::claim(
      context.identifier, launch_token, data_folder ? std::optional(*data_folder / kInstanceLockName) : std::nullopt);
  if (windowed.instance->role() != SingleInstance::Role::first) return windowed;
  windowed.instance->on_handover([window = app.get()] { window->bring_forward(); });
  windowed.app = std::move(app);
  return windowed;
}

void run() {
  SignalExit& signals = exit_on_signals();
  AppContext context = build_context_on_large_stack();
  WindowedProgram windowed = windowed_program(context);
  switch (windowed.instance->role()) {
    case SingleInstance::Role::refused:
      std::fprintf(stderr,
                   "Glimbra Pro is already running. Without a session bus this launch cannot bring its window "
                   "forward.\n");
      end_process(1);
    case SingleInstance::Role::unanswered:
      std::fprintf(stderr,
                   "Glimbra Pro is already running but does not answer, so this launch cannot bring its window "
                   "forward.\n");
      end_process(1);
    case SingleInstance::Role::lock_failed: {
      const SingleInstance::LockFailure& failure = windowed.instance->lock_failure();
      std::fprintf(stderr,
                   "Glimbra Pro cannot lock %s: %s. Without that lock it cannot make sure that no other Glimbra Pro "
                   "runs on the same files, so this launch ends.\n",
                   failure.file.c_str(), platform::os_error_text(failure.error).c_str());
      end_process(1);
    }
    case SingleInstance::Role::first:
    case SingleInstance::Role::handed_over:
      break;
  }
  if (!windowed.app) end_process(0);
  close_on_signals(signals, windowed.app.get());
  int status = windowed.app->run(run_events(windowed.program));
  windowed.app->shut_down();
  end_process(status);
}

void run_test_bridge() {
  SignalExit& signals = exit_on_signals();
  AppContext context = build_context_on_large_stack();
  bool updater = updates_set_up(context, platform::self_install());
  // The page behind the bridge talks to it by fetch, so its policy allows connecting to its own origin.
  SecurityPolicy policy = context.policy;
  set_policy_directive(policy, "connect-src", "'self'");
  auto program = std::make_shared<Program>();
  TestBridge bridge(context, program_builder(program, updater), page_policy(policy));
  close_on_signals(signals, &bridge);
  int status = bridge.run(run_events(program));
  end_process(status);
}

void app_main(bool test_bridge) {
  if (test_bridge) run_test_bridge();
  run();
}

}  // namespace glimbra::shell
