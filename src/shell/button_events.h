// A mouse button event handed to a window as the display would have sent it.
#pragma once

#include <gdk/gdk.h>

namespace glimbra::shell {

// Main thread only. Delivers a press or release of `button` at (`x`, `y`) of `window`, from `pointer`, with the
// modifier `state` held.
void deliver_button_event(GdkWindow* window, GdkDevice* pointer, GdkEventType type, double x, double y,
                          unsigned int button, unsigned int state);

}  // namespace glimbra::shell
