// Dragging files out of a window: a GTK drag of a text/uri-list that offers only a copy.
#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include "ipc/app_handle.h"

// GTK's own declaration of the widget type, so this header needs no gtk.h.
typedef struct _GtkWidget GtkWidget;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

// Main thread only. Starts the drag from `source` (a realized widget) when the primary button is held over
// it; `done` runs once, on the main thread: at once when the button is up or the drag cannot begin, else when
// the user drops or cancels (a target that refuses a copy counts as a cancel). The drag takes the pointer, so
// `pressed` (the widget that saw the button go down, inside `source`) never sees it come up: it is handed that
// release when the drag ends, or it would take the next press for a move with the button still held.
void drag_files_out_of(GtkWidget* source, GtkWidget* pressed, const std::vector<std::filesystem::path>& files,
                       std::function<void(DragOutResult)> done);

}  // namespace glimbra::shell
