/*
 * Drives GTK and WebKit windows from a test: runs the main loop until a condition holds, runs page
 * JavaScript for a JSON result, and sends clicks, keys and focus. GDK events are handed straight
 * to GTK and reach only this process's widgets; XTest events go through the X server's input path,
 * as a user's would. Each wait on the main loop ends after kPatience.
 */
#include "support/window_driving.h"

#include <gtest/gtest.h>
// X11's headers define None and Status, names that gtest's headers use, so they come after them.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <iterator>
#include <memory>

#include "shell/button_events.h"
#include "support/wait.h"

namespace glimbra::testing {

using Clock = std::chrono::steady_clock;

// Runs the main loop until `done` holds; false when the tests' patience runs out first.
bool run_until(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kPatience;
  // Wakes the loop now and then, so the condition is looked at again even when no event comes.
  const guint tick = g_timeout_add(
      5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // Checked before the loop, so a condition that already holds costs no iteration.
  bool held = done();
  while (!held && Clock::now() < deadline) {
    // Blocks until a source is ready; the 5 ms tick bounds each wait.
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(tick);
  return held;
}

// Runs `body` as an async function in the page's main frame and returns its result as JSON.
Json run_js(WebKitWebView* view, const std::string& body) {
  // Its implicit destructor and moves cannot throw (Json's are noexcept); clang-tidy 14 reads past a noexcept.
  struct Outcome {  // NOLINT(bugprone-exception-escape)
    bool done = false;
    Json value;
  };
  // Shared with the callback, which may come after a timed-out wait has returned.
  auto outcome = std::make_shared<Outcome>();
  // The callback receives a heap-held shared_ptr as user data and deletes it through holder on
  // every path.
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> holder(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome& outcome = **holder;
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          // undefined, from a body without a return, has no JSON form and becomes null; parsing
          // with exceptions off gives a discarded value for bad JSON.
          char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          outcome.value = json ? Json::parse(json, nullptr, false) : Json(nullptr);
          g_free(json);
          g_object_unref(value);
        } else {
          // A failure comes back as {"jsError": message}, so a test can compare it like any
          // result.
          outcome.value = Json{{"jsError", error ? error->message : "?"}};
          g_clear_error(&error);
        }
        outcome.done = true;
      },
      new std::shared_ptr<Outcome>(outcome));
  // On a timeout the failure names the body, and the returned value is whatever outcome holds,
  // null by default.
  EXPECT_TRUE(run_until([&] { return outcome->done; })) << body;
  return outcome->value;
}

void click_view(WebKitWebView* view, double x, double y, unsigned int button) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    // A press and then a release at the same point, with no modifiers.
    shell::deliver_button_event(window, pointer, type, x, y, button, 0);
  }
}

void press_key(GtkWidget* widget, unsigned int keyval, unsigned int state) {
  GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
  GdkDisplay* display = gdk_window_get_display(window);
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  // The keyval's first keycode and group fill the hardware fields, or 0 when the keymap has none.
  gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    // gdk_event_free drops the event's window reference, so the event takes one of its own.
    event->key.window = GDK_WINDOW(g_object_ref(window));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.hardware_keycode = count > 0 ? keys[0].keycode : 0;
    event->key.group = count > 0 ? keys[0].group : 0;
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    // Dispatched at once to the widget of that window, without going through the X server.
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
  g_free(keys);
}

void click_through_x(WebKitWebView* view, double x, double y) {
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view));
  gint root_x = 0, root_y = 0;
  // XTest moves the pointer in screen coordinates, so the view's point is mapped to the root
  // window, truncated to int.
  gdk_window_get_root_coords(window, int(x), int(y), &root_x, &root_y);
  Display* display = GDK_WINDOW_XDISPLAY(window);
  // Screen -1 means the display's current screen.
  XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

void press_keys_through_x(GtkWidget* widget, std::initializer_list<unsigned long> keysyms) {
  Display* display = GDK_WINDOW_XDISPLAY(gtk_widget_get_window(gtk_widget_get_toplevel(widget)));
  for (const unsigned long keysym : keysyms) {
    // Keys go down in the given order and come up in reverse, so {Control_L, s} gives Ctrl+S.
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), True, CurrentTime);
  }
  for (auto keysym = std::rbegin(keysyms); keysym != std::rend(keysyms); ++keysym) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, *keysym), False, CurrentTime);
  }
  // XFlush sends the events without waiting; they come back as input through the main loop.
  XFlush(display);
}

void focus_window(WebKitWebView* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GdkWindow* window = gtk_widget_get_window(toplevel);
  gdk_window_focus(window, GDK_CURRENT_TIME);
  // A focus-in event is also delivered directly, so GTK counts the window as focused without
  // waiting on the server.
  GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
  event->focus_change.window = GDK_WINDOW(g_object_ref(window));
  event->focus_change.send_event = TRUE;
  event->focus_change.in = TRUE;
  gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(gtk_widget_get_display(toplevel))));
  gtk_main_do_event(event);
  gdk_event_free(event);
  // Within the now focused window, the view takes keyboard focus.
  gtk_widget_grab_focus(GTK_WIDGET(view));
}

}  // namespace glimbra::testing
