/*
 * Reads a launch's startup id or activation token from the environment and puts it back as
 * DESKTOP_STARTUP_ID.
 */
#include "platform/launch_token.h"

#include <glib.h>

namespace glimbra::platform {

std::string launch_token() {
  for (const char* variable : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
    const char* value = g_getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

void restore_startup_id(const std::string& token) {
  if (!token.empty()) g_setenv("DESKTOP_STARTUP_ID", token.c_str(), TRUE);
}

}  // namespace glimbra::platform
