#include "platform/mount_watch.h"

#include <gio/gunixmounts.h>

#include <future>

#include "platform/threads.h"

namespace glimbra::platform {

// GIO's mount monitor reports to the main context that is the thread's default when it is made, so the watch runs
// a main loop of its own on its own thread, apart from the window's.
struct MountWatch::Loop {
  std::function<void()> changed;
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);

  ~Loop() {
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  static void mounts_changed(GUnixMountMonitor*, gpointer data) { static_cast<Loop*>(data)->changed(); }

  static gboolean quit(gpointer data) {
    g_main_loop_quit(static_cast<Loop*>(data)->loop);
    return G_SOURCE_REMOVE;
  }

  void run(std::promise<void>& watching) {
    g_main_context_push_thread_default(context);
    GUnixMountMonitor* monitor = g_unix_mount_monitor_get();
    const gulong handler = g_signal_connect(monitor, "mounts-changed", G_CALLBACK(mounts_changed), this);
    watching.set_value();
    g_main_loop_run(loop);
    g_signal_handler_disconnect(monitor, handler);
    g_object_unref(monitor);
    g_main_context_pop_thread_default(context);
  }
};

MountWatch::MountWatch(std::function<void()> changed) : loop_(std::make_unique<Loop>()) {
  loop_->changed = std::move(changed);
  std::promise<void> watching;
  std::future<void> watched = watching.get_future();
  thread_ = spawn_named_thread("mount-watch", [loop = loop_.get(), &watching] { loop->run(watching); });
  watched.wait();
}

MountWatch::~MountWatch() {
  // Through the loop's own context: a quit asked before the loop runs would be lost, a source waits for it.
  GSource* quit = g_idle_source_new();
  g_source_set_callback(quit, Loop::quit, loop_.get(), nullptr);
  g_source_attach(quit, loop_->context);
  g_source_unref(quit);
  thread_.join();
}

}  // namespace glimbra::platform
