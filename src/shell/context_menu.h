// The web view's own context menu trimmed to text editing, in the page's language, and no menu at all when nothing
// is left.
#pragma once

#include <map>
#include <string>
#include <vector>

// WebKit's own struct tag, declared here so that this header needs no WebKit header.
typedef struct _WebKitWebView WebKitWebView;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

enum class MenuEntry { separator, edit, other };

// Which entries of a menu stay: the editing entries, with a separator only between two kept entries.
std::vector<bool> kept_menu_entries(const std::vector<MenuEntry>& entries);

// Trims every context menu of the view; a menu left empty is not shown.
void install_context_menu_filter(WebKitWebView* view);

// The editing entries' labels in the page's language, by entry: "cut", "copy", "paste", "pasteAsPlainText",
// "selectAll", "insertEmoji". WebKit words them in the language the system had when the view started, whatever
// the page speaks; an entry without a label here keeps WebKit's. Replaces the labels given before.
void set_edit_menu_labels(WebKitWebView* view, std::map<std::string, std::string> labels);

}  // namespace glimbra::shell
