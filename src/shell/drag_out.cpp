/*
 * Starts a GTK drag that offers the given files as a URI list for copying and reports its outcome
 * through a one-shot callback. A heap Drag holds the URIs, the callback and the pressed widget.
 * The drag-end handler's closure owns the Drag, so disconnecting that handler frees it and answers
 * with a default result if nothing answered before. When the drag ends, the pressed widget is sent
 * the button release that the drag's grab kept from it.
 */
#include "shell/drag_out.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "shell/button_events.h"
#include "shell/gobject_ptr.h"

namespace glimbra::shell {

namespace {

// One drag in progress: its files' addresses and the answer, which the handlers give once.
struct Drag {
  std::vector<std::string> uris;
  std::function<void(DragOutResult)> done;
  GtkWidget* source = nullptr;
  GObjectPtr<GtkWidget> pressed;
  gulong data_handler = 0;
  gulong end_handler = 0;

  // done is moved out before it runs, so a second finish, including the one on freeing, does
  // nothing.
  void finish(DragOutResult result) {
    if (!done) return;
    auto answer = std::move(done);
    done = nullptr;
    answer(std::move(result));
  }
};

void give_uris(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer user_data) {
  const auto* drag = static_cast<Drag*>(user_data);
  std::vector<gchar*> uris;
  // The pointers borrow the drag's strings only for this call; GTK takes its own copy of the list.
  for (const std::string& uri : drag->uris) uris.push_back(const_cast<gchar*>(uri.c_str()));
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(data, uris.data());
}

// The primary button's release where the pointer is now, as X would have sent it without the drag's grab.
void release_primary_button(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window == nullptr) return;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  if (pointer == nullptr) return;
  gdouble x = 0, y = 0;
  gdk_window_get_device_position_double(window, pointer, &x, &y, nullptr);
  // A release event carries the state from before the release, so button 1 still shows as held.
  deliver_button_event(window, pointer, GDK_BUTTON_RELEASE, x, y, 1, GDK_BUTTON1_MASK);
}

void drag_ended(GtkWidget* source, GdkDragContext*, gpointer user_data) {
  auto* drag = static_cast<Drag*>(user_data);
  if (drag->pressed) release_primary_button(drag->pressed.get());
  g_signal_handler_disconnect(source, drag->data_handler);
  // Disconnecting the last handler frees the drag, which answers if nothing did before.
  g_signal_handler_disconnect(source, drag->end_handler);
}

bool primary_button_down(GtkWidget* source) {
  GdkWindow* window = gtk_widget_get_window(source);
  if (window == nullptr) return false;
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  if (pointer == nullptr) return false;
  GdkModifierType state{};
  gdk_window_get_device_position(window, pointer, nullptr, nullptr, &state);
  return (state & GDK_BUTTON1_MASK) != 0;
}

std::string file_uri(const std::filesystem::path& path) {
  const CharsPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

}  // namespace

void drag_files_out_of(GtkWidget* source, GtkWidget* pressed, const std::vector<std::filesystem::path>& files,
                       std::function<void(DragOutResult)> done) {
  // With the button up, the call answers at once with {true, no message}, before anything is
  // allocated.
  if (!primary_button_down(source)) return done(DragOutResult{true, std::nullopt});
  auto drag = std::make_unique<Drag>();
  for (const auto& file : files) {
    std::string uri = file_uri(file);
    // A path that cannot become a URI answers at once; nothing is connected yet, so the unique_ptr
    // frees the drag.
    if (uri.empty()) return done(DragOutResult{false, "the file's address could not be formed"});
    drag->uris.push_back(std::move(uri));
  }
  drag->done = std::move(done);
  drag->source = source;
  if (pressed) drag->pressed = add_ref(pressed);
  // From here the drag-end closure owns the drag.
  Drag* raw = drag.release();
  raw->data_handler = g_signal_connect(source, "drag-data-get", G_CALLBACK(give_uris), raw);
  raw->end_handler = g_signal_connect_data(
      source, "drag-end", G_CALLBACK(drag_ended), raw,
      [](gpointer data, GClosure*) {
        std::unique_ptr<Drag> owned(static_cast<Drag*>(data));
        owned->finish(DragOutResult{});
      },
      GConnectFlags{});

  const std::unique_ptr<GtkTargetList, FreeWith<gtk_target_list_unref>> targets(gtk_target_list_new(nullptr, 0));
  gtk_target_list_add_uri_targets(targets.get(), 0);
  gint x = -1, y = -1;
  GdkWindow* window = gtk_widget_get_window(source);
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(window)));
  gdk_window_get_device_position(window, pointer, &x, &y, nullptr);
  GdkDragContext* context = gtk_drag_begin_with_coordinates(source, targets.get(), GDK_ACTION_COPY, 1, nullptr, x, y);
  if (context == nullptr) {
    // finish clears done first, so the destroy notify run by the second disconnect frees the drag
    // without answering again.
    raw->finish(DragOutResult{false, "the drag could not begin"});
    g_signal_handler_disconnect(source, raw->data_handler);
    g_signal_handler_disconnect(source, raw->end_handler);
  }
}

}  // namespace glimbra::shell
