#include "shell/chooser_location.h"

#include <gtk/gtk.h>

namespace glimbra::shell {

namespace {

constexpr const char* kTaken = "glimbra-follows-location";
constexpr const char* kPending = "glimbra-location-pending";

gboolean tell_selection_changed(gpointer chooser) {
  g_object_steal_data(G_OBJECT(chooser), kPending);
  g_signal_emit_by_name(chooser, "selection-changed");
  return G_SOURCE_REMOVE;
}

// GTK's file chooser dialog makes its accept button sensitive only when the chooser's selection changes, and a
// folder chooser does not count typing a location as a change. Opened on Recent (nothing selected, so the button
// is off), Ctrl+L, a path and Return then reach a button that is still off, and Return does nothing. Telling the
// chooser its selection changed whenever the location text does lets GTK weigh the typed path as it does in a file
// chooser: the button follows it, and Return and the button go through GTK's own checks of the path.
// The chooser is told once the change is over (GTK may be midway through switching to the entry, when it must not
// be asked for its selection), and before the next key is handled, so a Return typed ahead still finds the button.
void location_changed(GtkEditable*, GtkWidget* chooser) {
  if (g_object_get_data(G_OBJECT(chooser), kPending)) return;
  const guint source = g_idle_add_full(G_PRIORITY_HIGH, tell_selection_changed, chooser, nullptr);
  g_object_set_data_full(G_OBJECT(chooser), kPending, GUINT_TO_POINTER(source),
                         [](gpointer pending) { g_source_remove(GPOINTER_TO_UINT(pending)); });
}

// The location entry comes and goes with Ctrl+L, so each entry is taken up when it gets the focus.
void focus_moved(GtkWindow*, GtkWidget* focus, gpointer) {
  if (!focus || !GTK_IS_ENTRY(focus) || GTK_IS_SEARCH_ENTRY(focus)) return;
  GtkWidget* chooser = gtk_widget_get_ancestor(focus, GTK_TYPE_FILE_CHOOSER_WIDGET);
  if (!chooser || g_object_get_data(G_OBJECT(focus), kTaken)) return;
  g_object_set_data(G_OBJECT(focus), kTaken, GINT_TO_POINTER(1));
  g_signal_connect_object(focus, "changed", G_CALLBACK(location_changed), chooser, GConnectFlags(0));
}

// The dialog GTK shows for a chooser it does not hand to the portal: a visible file chooser dialog over `parent`.
GtkWindow* shown_dialog(GtkWindow* parent) {
  GtkWindow* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item && !found; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) &&
        gtk_window_get_transient_for(window) == parent) {
      found = window;
    }
  }
  g_list_free(windows);
  return found;
}

}  // namespace

void follow_typed_location(GtkWindow* parent) {
  if (GtkWindow* dialog = shown_dialog(parent)) {
    g_signal_connect_after(dialog, "set-focus", G_CALLBACK(focus_moved), nullptr);
  }
}

}  // namespace glimbra::shell
