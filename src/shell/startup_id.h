// The startup id this program hands another that it asks to show a window (the file manager showing a capture),
// so the desktop lets that window take the focus as after a click on a launcher.
#pragma once

#include <string>

namespace glimbra::shell {

// A new startup id for the desktop's file manager (the default application for folders): on X11 one announced to
// the desktop with the time of the user's last action in this program's windows, on Wayland an activation token.
// Empty where there is no display or no application for folders. Callable from any thread: GDK's part runs on the
// main loop, and a main loop that does not answer in time gives none.
std::string file_manager_startup_id();

}  // namespace glimbra::shell
