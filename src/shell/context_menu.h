// The web view's own context menu trimmed to text editing, and no menu at all when nothing is left.
#pragma once

#include <vector>

// WebKit's own struct tag, declared here so that this header needs no WebKit header.
typedef struct _WebKitWebView WebKitWebView;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

enum class MenuEntry { separator, edit, other };

// Which entries of a menu stay: the editing entries, with a separator only between two kept entries.
std::vector<bool> kept_menu_entries(const std::vector<MenuEntry>& entries);

// Trims every context menu of the view; a menu left empty is not shown.
void install_context_menu_filter(WebKitWebView* view);

}  // namespace glimbra::shell
