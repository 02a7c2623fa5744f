#include "shell/context_menu.h"

#include <webkit2/webkit2.h>

#include <array>
#include <memory>
#include <utility>

namespace glimbra::shell {

namespace {

constexpr const char* kEditLabels = "glimbra-edit-menu-labels";

// The page's labels by the entry they name, translated from the page's names once, when the page gives them.
using EditLabels = std::map<WebKitContextMenuAction, std::string>;

// The entries the page names, by the name it gives them.
constexpr std::array<std::pair<const char*, WebKitContextMenuAction>, 6> kLabelledActions{{
    {"cut", WEBKIT_CONTEXT_MENU_ACTION_CUT},
    {"copy", WEBKIT_CONTEXT_MENU_ACTION_COPY},
    {"paste", WEBKIT_CONTEXT_MENU_ACTION_PASTE},
    {"pasteAsPlainText", WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT},
    {"selectAll", WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL},
    {"insertEmoji", WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI},
}};

// The menu's items as they stand, so the menu can be changed while they are gone through.
std::vector<WebKitContextMenuItem*> menu_items(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuItem*> items;
  for (GList* link = webkit_context_menu_get_items(menu); link; link = link->next) {
    items.push_back(WEBKIT_CONTEXT_MENU_ITEM(link->data));
  }
  return items;
}

// Puts an entry with the page's label in the place of WebKit's, doing the same and as enabled as it was (Cut and
// Copy are off without a selection).
void relabel_entries(WebKitContextMenu* menu, const EditLabels& labels) {
  const std::vector<WebKitContextMenuItem*> items = menu_items(menu);
  for (std::size_t position = 0; position < items.size(); ++position) {
    WebKitContextMenuItem* item = items[position];
    const WebKitContextMenuAction action = webkit_context_menu_item_get_stock_action(item);
    const auto label = labels.find(action);
    if (label == labels.end()) continue;
    WebKitContextMenuItem* relabelled =
        webkit_context_menu_item_new_from_stock_action_with_label(action, label->second.c_str());
    GAction* was = webkit_context_menu_item_get_gaction(item);
    GAction* now = webkit_context_menu_item_get_gaction(relabelled);
    if (was && now && G_IS_SIMPLE_ACTION(now))
      g_simple_action_set_enabled(G_SIMPLE_ACTION(now), g_action_get_enabled(was));
    webkit_context_menu_insert(menu, relabelled, static_cast<gint>(position));
    webkit_context_menu_remove(menu, item);
  }
}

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

gboolean filter_context_menu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  const std::vector<WebKitContextMenuItem*> items = menu_items(menu);
  std::vector<MenuEntry> entries;
  for (WebKitContextMenuItem* item : items) {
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
  if (const auto* labels = static_cast<const EditLabels*>(g_object_get_data(G_OBJECT(view), kEditLabels))) {
    relabel_entries(menu, *labels);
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

void set_edit_menu_labels(WebKitWebView* view, std::map<std::string, std::string> labels) {
  auto by_action = std::make_unique<EditLabels>();
  for (const auto& [name, action] : kLabelledActions) {
    if (auto given = labels.find(name); given != labels.end()) by_action->emplace(action, std::move(given->second));
  }
  g_object_set_data_full(G_OBJECT(view), kEditLabels, by_action.release(),
                         [](gpointer data) { delete static_cast<EditLabels*>(data); });
}

}  // namespace glimbra::shell
