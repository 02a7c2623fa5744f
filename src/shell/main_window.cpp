/*
 * Builds each application window: a GTK toplevel holding one WebKit view bound to the app's shared
 * web context and a content manager of its own. Page messages arrive through the "ipc" script
 * handler, stamped with the frame token by a script injected into the app origin's top frame, and
 * go to WindowApp with a callback that answers the page later. Policy handlers keep navigation
 * inside the app origin and refuse new windows, downloads and permissions. The constructor sets
 * the window up, start() then connects its events and loads the page, and the destroy signal
 * clears the widget and view pointers before telling the app.
 */
#include "shell/main_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "shell/context_menu.h"
#include "shell/gobject_ptr.h"
#include "shell/menu_tooltips.h"
#include "shell/schemes.h"
#include "shell/side_buttons.h"
#include "shell/window_app.h"

namespace glimbra::shell {

namespace {

// Runs in the top frame of the app origin only, before the page's own scripts: it stamps every message with
// the frame token, so a message from a sub-frame or from another page lacks it and is refused.
std::string frame_stamp_script(const std::string& token) {
  // The token sits between single quotes as it is, so it must hold no quote, backslash or line
  // break. postMessage is replaced by a non-writable, non-configurable wrapper, so the page cannot
  // restore the unstamped one; an undefined args goes out as null.
  return "(function () {\n"
         "  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;\n"
         "  if (!handler) return;\n"
         "  var post = handler.postMessage.bind(handler);\n"
         "  Object.defineProperty(handler, 'postMessage', {\n"
         "    value: function (message) {\n"
         "      var cmd = message && message.cmd, args = message && message.args;\n"
         "      return post({ cmd: cmd, args: args === undefined ? null : args, frame: '" +
         token +
         "' });\n"
         "    },\n"
         "    writable: false, configurable: false\n"
         "  });\n"
         // WebKit makes the handler's script object on demand and lets the garbage collector take it once nothing
         // refers to it; the next one would come without the stamp. The window refers to this one for good.
         "  Object.defineProperty(window, Symbol('ipc'), { value: handler });\n"
         "})();\n";
}

GdkRGBA gdk_color(Rgba color) {
  // Each 0–255 channel becomes a 0–1 fraction: 128 gives about 0.502.
  return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

bool ends_with_dark(const char* theme_name) {
  std::string name = theme_name ? theme_name : "";
  // Compared in lower case, so "Adwaita-Dark" and "adwaita-dark" both count; a null name reads as
  // empty and is light.
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.size() >= 5 && (name.ends_with("-dark") || name.ends_with(":dark"));
}

}  // namespace

// One window with its web view; a Window for the back end.
class MainWindow final : public Window {
 public:
  MainWindow(WindowApp& app, const WindowConfig& config) : app_(app), config_(config) {
    widget_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget_);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_icon_name(window, app.context_.identifier.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    // The minimum size is only hinted when at least one side is set; zero for both sets no hint.
    if (config.min_width > 0 || config.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = config.min_width;
      hints.min_height = config.min_height;
      gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    css_.reset(gtk_css_provider_new());
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget_), GTK_STYLE_PROVIDER(css_.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    GObjectPtr<WebKitUserContentManager> content = make_content_manager();
    // The view shares the app's web context with the other windows but gets a content manager of
    // its own, which carries this window's message handler.
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context_.get(),
                                         "user-content-manager", content.get(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, app.options_.developer_extras);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    install_context_menu_filter(view_);
    install_side_buttons(view_);
    install_menu_tooltip_guard(view_);
    set_background_color(config.background);
    // With its drop target removed, the view takes no drops from other applications.
    gtk_drag_dest_unset(GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view_, "create", G_CALLBACK(refuse_new_view), nullptr);
    g_signal_connect(view_, "permission-request", G_CALLBACK(refuse_permission), nullptr);
    gtk_container_add(GTK_CONTAINER(widget_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    // Only an explicit dark or light theme is forced; anything else leaves the window following
    // the system.
    if (config.theme == Theme::dark || config.theme == Theme::light) set_theme(config.theme);
  }

  // Connects the window's events and loads the start page; runs after the set-up hook has returned.
  void start() {
    g_signal_connect(widget_, "focus-in-event", G_CALLBACK(focus_in), this);
    g_signal_connect(widget_, "focus-out-event", G_CALLBACK(focus_out), this);
    g_signal_connect(widget_, "delete-event", G_CALLBACK(close_requested), this);
    g_signal_connect(widget_, "destroy", G_CALLBACK(destroyed), this);
    // The configured url is taken as a path under the app origin.
    std::string start_page = std::string(kAppOrigin) + "/" + config_.url;
    webkit_web_view_load_uri(view_, start_page.c_str());
    if (config_.visible) show();
  }

  void destroy() {
    if (widget_) gtk_widget_destroy(widget_);
  }

  std::string label() const override { return config_.label; }

  void set_theme(std::optional<Theme> theme) override {
    forced_theme_ = theme;
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return;
    // The system's preference is read once, on the first call, before this window overwrites the
    // shared GTK setting; system_theme later needs that original value.
    if (!system_prefers_dark_) {
      gboolean prefers = FALSE;
      g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers, nullptr);
      system_prefers_dark_ = prefers;
    }
    // GTK's own widgets (the dialogs) take the window's theme.
    const Theme shown = theme ? *theme : system_theme();
    // The setting is process-wide, so the last window to set a theme decides it for every GTK
    // dialog.
    g_object_set(settings, "gtk-application-prefer-dark-theme", gboolean(shown == Theme::dark), nullptr);
  }

  std::optional<Theme> theme() const override {
    if (forced_theme_) return forced_theme_;
    return system_theme();
  }

  // The desktop's dark-style preference when it states one; else the GTK theme's name and the dark variant the
  // GTK settings asked for at start.
  Theme system_theme() const {
    // With no desktop preference and the theme "Adwaita-dark" the result is dark; with "Adwaita"
    // it is dark only if prefer-dark was on when first recorded, and light if set_theme never ran.
    switch (app_.desktop_color_scheme()) {
      case platform::ColorScheme::dark:
        return Theme::dark;
      case platform::ColorScheme::light:
        return Theme::light;
      case platform::ColorScheme::no_preference:
        break;
    }
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return Theme::light;
    char* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    const CharsPtr owned(name);
    bool dark = ends_with_dark(name) || system_prefers_dark_.value_or(false);
    return dark ? Theme::dark : Theme::light;
  }

  bool follows_system() const { return !forced_theme_; }

  void set_background_color(Rgba color) override {
    GdkRGBA rgba = gdk_color(color);
    webkit_web_view_set_background_color(view_, &rgba);
    // The longest rule, with 255 in each channel and alpha 1.000, is 53 characters, well inside
    // the buffer.
    char css[96];
    g_snprintf(css, sizeof css, "window { background-color: rgba(%d,%d,%d,%.3f); }", color.red, color.green, color.blue,
               color.alpha / 255.0);
    // Loading replaces the provider's earlier rule, so only the latest colour applies.
    gtk_css_provider_load_from_data(css_.get(), css, -1, nullptr);
  }

  void show() override {
    if (widget_) gtk_window_present(GTK_WINDOW(widget_));
  }

  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return widget_ ? GTK_WINDOW(widget_) : nullptr; }

  void window_event(const WindowEvent& event) {
    // Without a window_event hook in the builder, events are dropped.
    if (app_.builder_.window_event) app_.builder_.window_event(app_, config_.label, event);
  }

 private:
  GObjectPtr<WebKitUserContentManager> make_content_manager() {
    GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
    // Connected with this as data, which destroyed() uses to disconnect it.
    g_signal_connect(manager.get(), "script-message-with-reply-received::ipc", G_CALLBACK(page_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "ipc", nullptr);
    std::string allowed = std::string(kAppOrigin) + "/*";
    // The null-terminated allow list limits injection to addresses under the app origin.
    const char* allow_list[] = {allowed.c_str(), nullptr};
    const std::unique_ptr<WebKitUserScript, FreeWith<webkit_user_script_unref>> stamp(
        webkit_user_script_new(frame_stamp_script(app_.frame_token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager.get(), stamp.get());
    return manager;
  }

  static gboolean page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               MainWindow* self) {
    // A value that cannot become JSON is passed on as an empty message.
    const CharsPtr json(jsc_value_to_json(value, 0));
    std::string message = json ? json.get() : "";
    // The answer comes once, later, on the main loop; the reply and the script context stay until then.
    std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                   FreeWith<webkit_script_message_reply_unref>{});
    std::shared_ptr<JSCContext> context(add_ref(jsc_value_get_context(value)).release(), FreeWith<g_object_unref>{});
    // The callback shares the reply and context, and whichever copy goes last drops both
    // references. It builds the answer as a JS string in the page's context.
    self->app_.receive_page_call(self->view_, std::move(message), [held, context](const std::string& text) {
      GObjectPtr<JSCValue> answer(jsc_value_new_string(context.get(), text.c_str()));
      webkit_script_message_reply_return_value(held.get(), answer.get());
    });
    // TRUE tells WebKit the reply will be given later, through the held reply.
    return TRUE;
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // A navigation is allowed only to an address starting with the app origin followed by "/"; a
    // URI that continues the origin's text with anything else, or with nothing, is refused.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      std::string target = uri ? uri : "";
      // Frames the page makes itself start as about:blank or about:srcdoc; nothing else leaves the app origin.
      bool own =
          target.rfind(std::string(kAppOrigin) + "/", 0) == 0 || target == "about:blank" || target == "about:srcdoc";
      if (!own) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      // Returning FALSE leaves the decision to WebKit's default handling.
      return FALSE;
    }
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      // A response the view cannot show would become a download.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
    }
    return FALSE;
  }

  // Returning no view stops any new view from being made.
  static GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static gboolean refuse_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  // Returning FALSE lets GTK continue its own focus handling.
  static gboolean focus_in(GtkWidget*, GdkEvent*, MainWindow* self) {
    self->window_event({WindowEvent::Kind::focus_changed, true});
    return FALSE;
  }
  static gboolean focus_out(GtkWidget*, GdkEvent*, MainWindow* self) {
    self->window_event({WindowEvent::Kind::focus_changed, false});
    return FALSE;
  }
  // FALSE lets GTK go on and destroy the window; the hook is told but cannot keep it open from
  // here.
  static gboolean close_requested(GtkWidget*, GdkEvent*, MainWindow* self) {
    self->window_event({WindowEvent::Kind::close_requested});
    return FALSE;
  }
  static void destroyed(GtkWidget*, MainWindow* self) {
    // The content manager may outlive this window inside WebKit; no late message may reach it.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(self->view_), self);
    // Cleared so destroy() and show() do nothing on a window already gone.
    self->widget_ = nullptr;
    self->view_ = nullptr;
    self->window_event({WindowEvent::Kind::destroyed});
    // The app is told last; nothing of this object is used after the call.
    self->app_.window_destroyed(self->config_.label);
  }

  WindowApp& app_;
  WindowConfig config_;
  GtkWidget* widget_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GObjectPtr<GtkCssProvider> css_;
  // Empty while the window follows the system.
  std::optional<Theme> forced_theme_;
  // The system's prefer-dark setting, recorded on the first set_theme; empty before that.
  std::optional<bool> system_prefers_dark_;
};

// Defined here, where MainWindow is complete, so other files can hold a MainWindowPtr without its
// definition.
void DeleteMainWindow::operator()(MainWindow* window) const { delete window; }

MainWindowPtr make_main_window(WindowApp& app, const WindowConfig& config) {
  return MainWindowPtr(new MainWindow(app, config));
}
// These forwarders let other files use a MainWindow they see only by name.
Window& as_window(MainWindow& window) { return window; }
void start_window(MainWindow& window) { window.start(); }
void destroy_window(MainWindow& window) { window.destroy(); }
WebKitWebView* window_view(const MainWindow& window) { return window.view(); }
GtkWindow* window_gtk(const MainWindow& window) { return window.gtk_window(); }
bool window_follows_system(const MainWindow& window) { return window.follows_system(); }
Theme window_system_theme(const MainWindow& window) { return window.system_theme(); }
void send_window_event(MainWindow& window, const WindowEvent& event) { window.window_event(event); }

}  // namespace glimbra::shell
