// The page's menus kept clear of the web view's tooltips, as the desktop's own menus are.
#pragma once

typedef struct _WebKitWebView WebKitWebView;

namespace glimbra::shell {

// While the page shows a menu (an element of role "menu") the view shows no tooltip. WebKitGTK keeps the text of the
// tooltip from the last pointer move the page has answered, so without this a title under the pointer when the menu
// opened stays on screen, or comes back over the menu while the page is busy, though the page took it away.
void install_menu_tooltip_guard(WebKitWebView* view);

}  // namespace glimbra::shell
