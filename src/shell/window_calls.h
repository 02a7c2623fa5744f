// The shell's calls that need the window or the desktop: revealing a file, choosing a folder or a file, and the
// words of the view's own editing menu.
#pragma once

#include <string>

#include "ipc/host.h"
#include "ipc/runtime.h"

// GTK's own declaration of the window type, so this header needs no gtk.h.
typedef struct _GtkWindow GtkWindow;          // NOLINT(bugprone-reserved-identifier)
typedef struct _WebKitWebView WebKitWebView;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

// Answers "plugin:opener|reveal_item_in_dir", "plugin:dialog|open" (its chooser modal to `parent`, which may be
// null) and "plugin:window|set_edit_menu_labels" (for `view`, which may be null); any other name is refused as not
// allowed.
void answer_window_call(Runtime& runtime, GtkWindow* parent, WebKitWebView* view, const std::string& name,
                        const Json& args, CommandReply reply);

}  // namespace glimbra::shell
