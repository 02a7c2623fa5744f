/*
 * Gets a startup notification id for the default folder application from GDK's launch context,
 * running GDK's part on the main loop. A call from another thread posts that work and waits at
 * most kMainLoopPatience for the answer.
 */
#include "shell/startup_id.h"

#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <memory>

#include "shell/gobject_ptr.h"
#include "shell/main_loop.h"

namespace glimbra::shell {

namespace {

// The main loop answers in moments; one that is gone (the program closing) never does.
constexpr std::chrono::seconds kMainLoopPatience{5};

std::string make_on_main() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return {};
  GObjectPtr<GAppInfo> manager(g_app_info_get_default_for_type("inode/directory", FALSE));
  if (!manager) return {};
  GObjectPtr<GdkAppLaunchContext> context(gdk_display_get_app_launch_context(display));
  CharsPtr id(g_app_launch_context_get_startup_notify_id(G_APP_LAUNCH_CONTEXT(context.get()), manager.get(), nullptr));
  return id ? id.get() : "";
}

}  // namespace

std::string file_manager_startup_id() {
  // On the main loop the work runs directly, because posting and then waiting would block the very
  // loop that must answer.
  if (g_main_context_is_owner(g_main_context_default())) return make_on_main();
  // The promise is shared so the posted task can still set it after a caller that timed out has
  // returned.
  auto answer = std::make_shared<std::promise<std::string>>();
  std::future<std::string> id = answer->get_future();
  post_to_main([answer] { answer->set_value(make_on_main()); });
  // A timeout gives an empty id, the same as having no display.
  return id.wait_for(kMainLoopPatience) == std::future_status::ready ? id.get() : std::string();
}

}  // namespace glimbra::shell
