#include "shell/side_buttons.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace glimbra::shell {

namespace {

// X calls the side buttons 8 (back) and 9 (forward); the DOM numbers them 3 and 4.
constexpr unsigned kXBack = 8;
constexpr unsigned kXForward = 9;
constexpr int kDomBack = 3;
constexpr int kDomForward = 4;

int dom_side_button(unsigned x_button) {
  if (x_button == kXBack) return kDomBack;
  if (x_button == kXForward) return kDomForward;
  return -1;
}

// The page's listeners see the same event a browser gives for these buttons, at the element under the pointer.
constexpr const char* kDispatchScript =
    "var target = document.elementFromPoint(x, y) || document.documentElement;\n"
    "target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, composed: true, view: window,\n"
    "  button: button, buttons: type === 'mousedown' ? (button === 3 ? 8 : 16) : 0, clientX: x, clientY: y }));";

gboolean side_button(GtkWidget* widget, GdkEventButton* event, gpointer) {
  const int button = dom_side_button(event->button);
  if (button < 0) return FALSE;
  // A double press arrives as a second plain press as well; the extra event adds nothing.
  if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "type",
                        g_variant_new_string(event->type == GDK_BUTTON_PRESS ? "mousedown" : "mouseup"));
  g_variant_builder_add(&arguments, "{sv}", "button", g_variant_new_int32(button));
  g_variant_builder_add(&arguments, "{sv}", "x", g_variant_new_double(event->x));
  g_variant_builder_add(&arguments, "{sv}", "y", g_variant_new_double(event->y));
  webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(widget), kDispatchScript, -1,
                                                 g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr,
                                                 nullptr);
  return TRUE;
}

}  // namespace

void install_side_buttons(WebKitWebView* view) {
  g_signal_connect(view, "button-press-event", G_CALLBACK(side_button), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(side_button), nullptr);
}

}  // namespace glimbra::shell
