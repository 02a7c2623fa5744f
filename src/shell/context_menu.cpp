#include "shell/context_menu.h"

#include <webkit2/webkit2.h>

namespace glimbra::shell {

namespace {

// Cut, copy, paste (also as plain text), select all, emoji and the spelling suggestions; WebKitGTK offers no undo
// or redo entries.
bool is_edit_action(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      return true;
    default:
      return false;
  }
}

gboolean filter_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  std::vector<WebKitContextMenuItem*> items;
  std::vector<MenuEntry> entries;
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(link->data);
    items.push_back(item);
    if (webkit_context_menu_item_is_separator(item)) {
      entries.push_back(MenuEntry::separator);
    } else {
      entries.push_back(is_edit_action(webkit_context_menu_item_get_stock_action(item)) ? MenuEntry::edit
                                                                                        : MenuEntry::other);
    }
  }
  std::vector<bool> kept = kept_menu_entries(entries);
  for (std::size_t i = items.size(); i-- > 0;) {
    if (!kept[i]) webkit_context_menu_remove(menu, items[i]);
  }
  // Handled without a menu when nothing is left to show.
  return webkit_context_menu_get_n_items(menu) == 0;
}

// A touchpad pinch would magnify the whole page; the view gets no other say in it.
gboolean claim_touchpad_pinch(GtkWidget*, GdkEvent* event, gpointer) { return event->type == GDK_TOUCHPAD_PINCH; }

}  // namespace

std::vector<bool> kept_menu_entries(const std::vector<MenuEntry>& entries) {
  std::vector<bool> kept(entries.size(), false);
  bool after_separator = true;  // as if a separator had been kept before the first entry
  std::size_t last_kept = entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    switch (entries[i]) {
      case MenuEntry::separator:
        if (after_separator) continue;
        after_separator = true;
        break;
      case MenuEntry::edit:
        after_separator = false;
        break;
      case MenuEntry::other:
        continue;
    }
    kept[i] = true;
    last_kept = i;
  }
  if (last_kept < entries.size() && entries[last_kept] == MenuEntry::separator) kept[last_kept] = false;
  return kept;
}

void install_context_menu_filter(WebKitWebView* view) {
  g_signal_connect(view, "context-menu", G_CALLBACK(filter_context_menu), nullptr);
  g_signal_connect(view, "event", G_CALLBACK(claim_touchpad_pinch), nullptr);
}

}  // namespace glimbra::shell
