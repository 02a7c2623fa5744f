/*
 * Builds a button event by hand and runs it through GTK's ordinary dispatch, so widgets handle it
 * like one from the display.
 */
#include "shell/button_events.h"

#include <gtk/gtk.h>

namespace glimbra::shell {

void deliver_button_event(GdkWindow* window, GdkDevice* pointer, GdkEventType type, double x, double y,
                          unsigned int button, unsigned int state) {
  gint root_x = 0, root_y = 0;
  gdk_window_get_root_coords(window, int(x), int(y), &root_x, &root_y);
  GdkEvent* event = gdk_event_new(type);
  // gdk_event_free drops this reference, so without it freeing the event would unref a window
  // still in use.
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.x_root = root_x;
  event->button.y_root = root_y;
  event->button.state = state;
  event->button.button = button;
  gdk_event_set_device(event, pointer);
  gtk_main_do_event(event);
  gdk_event_free(event);
}

}  // namespace glimbra::shell
