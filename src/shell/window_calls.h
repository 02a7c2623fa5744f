// The shell's calls that need the window or the desktop: revealing a file and choosing a folder or a file.
#pragma once

#include <string>

#include "ipc/host.h"
#include "ipc/runtime.h"

// GTK's own declaration of the window type, so this header needs no gtk.h.
typedef struct _GtkWindow GtkWindow;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

// Answers "plugin:opener|reveal_item_in_dir" and "plugin:dialog|open" (its chooser modal to `parent`, which may be
// null); any other name is refused as not allowed.
void answer_window_call(Runtime& runtime, GtkWindow* parent, const std::string& name, const Json& args,
                        CommandReply reply);

}  // namespace glimbra::shell
