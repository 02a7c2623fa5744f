// The mouse's back and forward buttons handed to the page as the DOM buttons 3 and 4, which WebKitGTK drops.
#pragma once

// WebKit's own struct tag, declared here so that this header needs no WebKit header.
typedef struct _WebKitWebView WebKitWebView;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

// Takes the view's presses and releases of the side buttons (so the view never navigates its history on them) and
// dispatches them to the page as mousedown and mouseup at the pointer.
void install_side_buttons(WebKitWebView* view);

}  // namespace glimbra::shell
