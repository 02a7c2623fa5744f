#include "shell/menu_tooltips.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace glimbra::shell {

namespace {

constexpr const char* kWorld = "glimbra-menus";
constexpr const char* kChannel = "menus";
constexpr const char* kMenuShown = "glimbra-menu-shown";

// Runs in a world of its own, so the page neither sees nor changes it; it says whether a menu is shown whenever
// that changes, and once at the start of every page, which has none yet.
constexpr const char* kMenuWatch =
    "(function () {\n"
    "  var channel = window.webkit.messageHandlers.menus;\n"
    "  var shown = false;\n"
    "  channel.postMessage(false);\n"
    "  new MutationObserver(function () {\n"
    "    var now = document.querySelector('[role=\"menu\"]') !== null;\n"
    "    if (now === shown) return;\n"
    "    shown = now;\n"
    "    channel.postMessage(now);\n"
    "  }).observe(document, { childList: true, subtree: true });\n"
    "})();\n";

bool menu_shown(GtkWidget* view) { return g_object_get_data(G_OBJECT(view), kMenuShown) != nullptr; }

void menus_changed(WebKitUserContentManager*, WebKitJavascriptResult* result, GtkWidget* view) {
  const bool shown = jsc_value_to_boolean(webkit_javascript_result_get_js_value(result));
  g_object_set_data(G_OBJECT(view), kMenuShown, shown ? GINT_TO_POINTER(1) : nullptr);
  // Asked again now, a tooltip already on screen goes away.
  if (shown) gtk_widget_trigger_tooltip_query(view);
}

// Runs before WebKit's own answer, which it stops while a menu is shown.
gboolean refuse_tooltip(GtkWidget* view, gint, gint, gboolean, GtkTooltip*, gpointer) {
  if (!menu_shown(view)) return FALSE;
  g_signal_stop_emission_by_name(view, "query-tooltip");
  return FALSE;
}

}  // namespace

void install_menu_tooltip_guard(WebKitWebView* view) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kChannel, kWorld);
  std::string signal = "script-message-received::";
  signal.append(kChannel);
  g_signal_connect_object(content, signal.c_str(), G_CALLBACK(menus_changed), view, GConnectFlags(0));
  WebKitUserScript* watch =
      webkit_user_script_new_for_world(kMenuWatch, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, watch);
  webkit_user_script_unref(watch);
  g_signal_connect(view, "query-tooltip", G_CALLBACK(refuse_tooltip), nullptr);
}

}  // namespace glimbra::shell
