/*
 * Queues work on the default GLib context as one-shot idle sources and lets callers run that
 * context until nothing is ready.
 */
#include "shell/main_loop.h"

#include <glib.h>

namespace glimbra::shell {

void post_to_main(std::function<void()> work) {
  using Work = std::function<void()>;
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        try {
          (*static_cast<Work*>(data))();
        } catch (...) {
          // Nothing may unwind through the GLib loop.
        }
        return G_SOURCE_REMOVE;
      },
      new Work(std::move(work)), [](gpointer data) { delete static_cast<Work*>(data); });
  g_source_attach(source, g_main_context_default());
  // g_source_attach took its own reference; the context frees the source, and with it the Work,
  // after the callback returns G_SOURCE_REMOVE.
  g_source_unref(source);
}

void drain_main_loop() {
  while (g_main_context_iteration(g_main_context_default(), FALSE)) {
  }
}

}  // namespace glimbra::shell
