// The token a launcher hands the program it starts, so the desktop lets that program's window take the focus.
#pragma once

#include <string>

namespace glimbra::platform {

// The launch's startup id (X11 launchers) or activation token (Wayland ones; newer launchers set both); empty for
// none. GTK takes the startup id out of the environment as it starts, so this is read before.
std::string launch_token();

// Puts `token` back where GTK reads a launch's startup id, so that a request GTK sends on carries it.
void restore_startup_id(const std::string& token);

}  // namespace glimbra::platform
