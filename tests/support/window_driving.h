// Driving a window test from its own thread: running the GTK main loop until a condition holds, running script in
// the page, and the input the display would deliver.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "base/json.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebView WebKitWebView;

namespace glimbra::testing {

// Runs the main loop until `done` holds; false when the tests' patience runs out first.
bool run_until(const std::function<bool()>& done);

// Runs `body` as an async function in the page's main frame and returns its result as JSON.
Json run_js(WebKitWebView* view, const std::string& body);

// The window's input as the display delivers it: a mouse button pressed and released at a point of the view, and a
// key (a GDK key value, with modifier state) pressed and released in the window that holds `widget`.
void click_view(WebKitWebView* view, double x, double y, unsigned int button);
void press_key(GtkWidget* widget, unsigned int keyval, unsigned int state = 0);

// The window's input as a user's hands give it, through the X server (XTest), so it comes back as the display's own
// events: the pointer moved to a point of the view and its first button clicked there; keys (X key symbols such as
// XK_Shift_L and XK_Tab) pressed in order and let go in reverse, read through the server's keyboard map as a keyboard's
// are (Shift with Tab gives ISO_Left_Tab). For a display of the suite's own: the pointer really moves.
void click_through_x(WebKitWebView* view, double x, double y);
void press_keys_through_x(GtkWidget* widget, std::initializer_list<unsigned long> keysyms);

// Gives the window the keyboard focus as a window manager would, on the X server too, and the web view the focus
// inside it.
void focus_window(WebKitWebView* view);

}  // namespace glimbra::testing
