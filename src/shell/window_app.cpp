#include "shell/window_app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <future>

#include "base/fatal.h"
#include "platform/opener.h"
#include "platform/random.h"
#include "shell/calls.h"
#include "shell/context_menu.h"
#include "shell/drag_out.h"
#include "shell/main_loop.h"

namespace glimbra::shell {

namespace {

constexpr const char* kAppOrigin = "app://localhost";

// Runs in the top frame of the app origin only, before the page's own scripts: it stamps every message with
// the frame token, so a message from a sub-frame or from another page lacks it and is refused.
std::string frame_stamp_script(const std::string& token) {
  return "(function () {\n"
         "  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;\n"
         "  if (!handler) return;\n"
         // The handler's script object is a wrapper the engine may collect and make afresh without the stamped
         // postMessage; held from the window, the stamped one is the one every later lookup finds.
         "  Object.defineProperty(window, '__glimbraIpcHandler', { value: handler });\n"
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
  return GdkRGBA{color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

bool ends_with_dark(const char* theme_name) {
  std::string name = theme_name ? theme_name : "";
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.size() >= 5 && (name.ends_with("-dark") || name.ends_with(":dark"));
}

void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& answer) {
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response, value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The parts of a request's address that the handlers need.
struct Address {
  std::string host;
  std::string path;  // without its leading "/", still percent-encoded
  std::string query;
};

Address split_address(const char* uri) {
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr);
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed);
  std::string path = g_uri_get_path(parsed);
  const char* query = g_uri_get_query(parsed);
  Address address{host ? host : "", path.starts_with("/") ? path.substr(1) : path, query ? query : ""};
  g_uri_unref(parsed);
  return address;
}

}  // namespace

// One window with its web view; a Window for the back end.
class MainWindow final : public Window {
 public:
  MainWindow(WindowApp& app, const WindowConfig& config) : app_(app), config_(config) {
    widget_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(widget_);
    gtk_window_set_title(window, config.title.c_str());
    gtk_window_set_default_size(window, config.width, config.height);
    if (config.min_width > 0 || config.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = config.min_width;
      hints.min_height = config.min_height;
      gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }
    if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, config.resizable);
    gtk_window_set_decorated(window, config.decorations);
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    WebKitUserContentManager* content = make_content_manager();
    view_ = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context_, "user-content-manager", content, nullptr));
    g_object_unref(content);
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(settings, app.options_.developer_extras);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    install_context_menu_filter(view_);
    set_background_color(config.background);
    gtk_drag_dest_unset(GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), nullptr);
    g_signal_connect(view_, "create", G_CALLBACK(refuse_new_view), nullptr);
    g_signal_connect(view_, "permission-request", G_CALLBACK(refuse_permission), nullptr);
    gtk_container_add(GTK_CONTAINER(widget_), GTK_WIDGET(view_));
    gtk_widget_show(GTK_WIDGET(view_));
    if (config.theme == Theme::dark || config.theme == Theme::light) set_theme(config.theme);
  }

  ~MainWindow() override {
    if (css_) g_object_unref(css_);
  }

  // Connects the window's events and loads the start page; runs after the set-up hook has returned.
  void start() {
    g_signal_connect(widget_, "focus-in-event", G_CALLBACK(focus_in), this);
    g_signal_connect(widget_, "focus-out-event", G_CALLBACK(focus_out), this);
    g_signal_connect(widget_, "delete-event", G_CALLBACK(close_requested), this);
    g_signal_connect(widget_, "destroy", G_CALLBACK(destroyed), this);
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
    if (!system_prefers_dark_) {
      gboolean prefers = FALSE;
      g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers, nullptr);
      system_prefers_dark_ = prefers;
    }
    g_object_set(settings, "gtk-application-prefer-dark-theme",
                 theme ? gboolean(*theme == Theme::dark) : gboolean(*system_prefers_dark_), nullptr);
  }

  std::optional<Theme> theme() const override {
    if (forced_theme_) return forced_theme_;
    return system_theme();
  }

  Theme system_theme() const {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return Theme::light;
    char* name = nullptr;
    g_object_get(settings, "gtk-theme-name", &name, nullptr);
    bool dark = ends_with_dark(name) || system_prefers_dark_.value_or(false);
    g_free(name);
    return dark ? Theme::dark : Theme::light;
  }

  bool follows_system() const { return !forced_theme_; }

  void set_background_color(Rgba color) override {
    GdkRGBA rgba = gdk_color(color);
    webkit_web_view_set_background_color(view_, &rgba);
    char css[96];
    g_snprintf(css, sizeof css, "window { background-color: rgba(%d,%d,%d,%.3f); }", color.red, color.green, color.blue,
               color.alpha / 255.0);
    gtk_css_provider_load_from_data(css_, css, -1, nullptr);
  }

  void show() override {
    if (widget_) gtk_window_present(GTK_WINDOW(widget_));
  }

  WebKitWebView* view() const { return view_; }
  GtkWindow* gtk_window() const { return widget_ ? GTK_WINDOW(widget_) : nullptr; }

  void window_event(const WindowEvent& event) {
    if (app_.builder_.window_event) app_.builder_.window_event(app_, config_.label, event);
  }

 private:
  WebKitUserContentManager* make_content_manager() {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-with-reply-received::ipc", G_CALLBACK(page_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ipc", nullptr);
    std::string allowed = std::string(kAppOrigin) + "/*";
    const char* allow_list[] = {allowed.c_str(), nullptr};
    WebKitUserScript* stamp =
        webkit_user_script_new(frame_stamp_script(app_.frame_token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, stamp);
    webkit_user_script_unref(stamp);
    return manager;
  }

  static gboolean page_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               MainWindow* self) {
    char* json = jsc_value_to_json(value, 0);
    std::string message = json ? json : "";
    g_free(json);
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
    self->app_.receive_page_call(self->view_, message, [reply, context](std::string text) {
      JSCValue* answer = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
      g_object_unref(context);
      webkit_script_message_reply_unref(reply);
    });
    return TRUE;
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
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

  static GtkWidget* refuse_new_view(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static gboolean refuse_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
  }

  static gboolean focus_in(GtkWidget*, GdkEvent*, MainWindow* self) {
    self->window_event({WindowEvent::Kind::focus_changed, true});
    return FALSE;
  }
  static gboolean focus_out(GtkWidget*, GdkEvent*, MainWindow* self) {
    self->window_event({WindowEvent::Kind::focus_changed, false});
    return FALSE;
  }
  static gboolean close_requested(GtkWidget*, GdkEvent*, MainWindow* self) {
    self->window_event({WindowEvent::Kind::close_requested});
    return FALSE;
  }
  static void destroyed(GtkWidget*, MainWindow* self) {
    // The content manager may outlive this window inside WebKit; no late message may reach it.
    g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(self->view_), self);
    self->widget_ = nullptr;
    self->view_ = nullptr;
    self->window_event({WindowEvent::Kind::destroyed});
    self->app_.window_destroyed(self->config_.label);
  }

  WindowApp& app_;
  WindowConfig config_;
  GtkWidget* widget_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkCssProvider* css_ = nullptr;
  std::optional<Theme> forced_theme_;
  std::optional<bool> system_prefers_dark_;
};

std::unique_ptr<WindowApp> WindowApp::build(const AppContext& context, Builder builder, WindowOptions options,
                                            std::string& error) {
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "cannot open a display (DISPLAY or WAYLAND_DISPLAY is not usable)";
    return nullptr;
  }
  std::unique_ptr<WindowApp> app(new WindowApp(context, std::move(builder), std::move(options)));
  app->create_web_context();
  return app;
}

WindowApp::WindowApp(const AppContext& context, Builder builder, WindowOptions options)
    : context_(context),
      builder_(std::move(builder)),
      options_(std::move(options)),
      frame_token_(platform::random_hex_token(24)) {}

WindowApp::~WindowApp() { shut_down(); }

void WindowApp::shut_down() {
  close_all_windows();
  if (theme_name_handler_) g_signal_handler_disconnect(gtk_settings_get_default(), theme_name_handler_);
  theme_name_handler_ = 0;
  drain_main_loop();
  windows_.clear();
  if (web_context_) g_object_unref(web_context_);
  if (data_manager_) g_object_unref(data_manager_);
  web_context_ = nullptr;
  data_manager_ = nullptr;
  drain_main_loop();
}

void WindowApp::create_web_context() {
  // WebKit would create missing folders 0755; the program's folders hold private data and stay 0700.
  g_mkdir_with_parents(options_.data_dir.c_str(), 0700);
  g_mkdir_with_parents(options_.cache_dir.c_str(), 0700);
  data_manager_ = webkit_website_data_manager_new("base-data-directory", options_.data_dir.c_str(),
                                                  "base-cache-directory", options_.cache_dir.c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(data_manager_);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_web_context_register_uri_scheme(
      web_context_, "app",
      [](WebKitURISchemeRequest* request, gpointer self) { static_cast<WindowApp*>(self)->serve_app_scheme(request); },
      this, nullptr);
  for (const auto& [name, handler] : builder_.schemes) {
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    auto* entry = new std::pair<WindowApp*, const SchemeHandler*>(this, &handler);
    webkit_web_context_register_uri_scheme(
        web_context_, name.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
          auto* target = static_cast<std::pair<WindowApp*, const SchemeHandler*>*>(data);
          target->first->serve_custom_scheme(*target->second, request);
        },
        entry, [](gpointer data) { delete static_cast<std::pair<WindowApp*, const SchemeHandler*>*>(data); });
  }
  g_signal_connect(
      web_context_, "download-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }),
      nullptr);
}

void WindowApp::ready(RunEventHandler run_event) {
  run_event_ = std::move(run_event);
  for (const auto& config : context_.windows) {
    windows_.emplace(config.label, std::make_unique<MainWindow>(*this, config));
  }
  if (windows_.empty()) fatal("Failed to setup app: the configuration lists no window");
  if (builder_.setup) {
    if (auto error = builder_.setup(*this)) {
      fatal("Failed to setup app: error encountered during setup hook: " + *error);
    }
  }
  theme_name_handler_ = g_signal_connect_swapped(gtk_settings_get_default(), "notify::gtk-theme-name",
                                                 G_CALLBACK(+[](WindowApp* self) { self->theme_changed(); }), this);
  for (auto& [label, window] : windows_) window->start();
  if (run_event_) run_event_(*this, RunEvent::ready);
}

int WindowApp::run(RunEventHandler run_event) {
  post_to_main([this, run_event = std::move(run_event)]() mutable { ready(std::move(run_event)); });
  while (!finished_) g_main_context_iteration(nullptr, TRUE);
  return 0;
}

void WindowApp::theme_changed() {
  for (auto& [label, window] : windows_) {
    if (!window->follows_system()) continue;
    Theme theme = window->system_theme();
    window->window_event({WindowEvent::Kind::theme_changed, false, theme});
    emit("theme-changed", theme == Theme::light ? "light" : "dark");
  }
}

void WindowApp::close_all_windows() {
  std::vector<MainWindow*> open;
  for (auto& [label, window] : windows_) open.push_back(window.get());
  for (auto* window : open) window->destroy();
}

void WindowApp::window_destroyed(const std::string& label) {
  // The window object stays until the app goes away: its handlers may still be on the stack.
  bool any_left = false;
  for (auto& [name, window] : windows_) {
    if (name != label && window->gtk_window()) any_left = true;
  }
  if (any_left || finished_) return;
  if (run_event_) {
    run_event_(*this, RunEvent::exit_requested);
    run_event_(*this, RunEvent::exit);
  }
  finished_ = true;
}

void WindowApp::emit(const std::string& name, const Json& payload) {
  std::string text = json_text(Json{{"event", name}, {"payload", payload}});
  std::weak_ptr<int> alive = lifetime_;
  post_to_main([this, alive, text = std::move(text)] {
    if (alive.expired()) return;
    for (auto& [label, window] : windows_) {
      if (!window->gtk_window()) continue;
      GVariantBuilder arguments;
      g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&arguments, "{sv}", "text", g_variant_new_string(text.c_str()));
      webkit_web_view_call_async_javascript_function(
          window->view(), "if (typeof window.__glimbraDeliver === 'function') window.__glimbraDeliver(text);", -1,
          g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  });
}

Window* WindowApp::window(const std::string& label) {
  auto found = windows_.find(label);
  return found == windows_.end() || !found->second->gtk_window() ? nullptr : found->second.get();
}

DragOutResult WindowApp::drag_files_out(const std::string& window_label,
                                        const std::vector<std::filesystem::path>& files) {
  auto answer = std::make_shared<std::promise<DragOutResult>>();
  std::future<DragOutResult> outcome = answer->get_future();
  post_to_main([this, window_label, files, answer] {
    auto found = windows_.find(window_label);
    GtkWindow* window = found == windows_.end() ? nullptr : found->second->gtk_window();
    if (!window) return answer->set_value(DragOutResult{false, "window not found: " + window_label});
    drag_files_out_of(GTK_WIDGET(window), files, [answer](DragOutResult result) { answer->set_value(std::move(result)); });
  });
  try {
    return outcome.get();
  } catch (const std::future_error&) {
    // The main loop ended before it ran the drag.
    return DragOutResult{false, "receiving on a closed channel"};
  }
}

WebKitWebView* WindowApp::web_view(const std::string& label) {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second->view();
}

void WindowApp::serve_app_scheme(WebKitURISchemeRequest* request) {
  Address address = split_address(webkit_uri_scheme_request_get_uri(request));
  if (address.host != "localhost" || !options_.page) {
    finish_scheme_request(request, {404, {{"Content-Type", "text/plain"}}, "not found"});
    return;
  }
  finish_scheme_request(request, options_.page("/" + address.path));
}

void WindowApp::serve_custom_scheme(const SchemeHandler& handler, WebKitURISchemeRequest* request) {
  Address address = split_address(webkit_uri_scheme_request_get_uri(request));
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  std::string label;
  for (auto& [name, window] : windows_) {
    if (window->view() == view) label = name;
  }
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SchemeRequest scheme_request{method ? method : "GET", std::move(address.path), std::move(address.query),
                               std::move(label)};
  g_object_ref(request);
  SchemeResponder respond = answer_once_on_main<SchemeResponse>(
      [request](SchemeResponse answer) {
        finish_scheme_request(request, answer);
        g_object_unref(request);
      },
      SchemeResponse{500, {{"Content-Type", "text/plain"}}, "no answer"});
  handler(*this, std::move(scheme_request), std::move(respond));
}

void WindowApp::receive_page_call(WebKitWebView* view, const std::string& message,
                                  std::function<void(std::string)> send) {
  CommandReply reply = answer_once_on_main<CommandResult>(
      [send = std::move(send)](CommandResult result) { send(envelope_text(result)); },
      CommandResult::failure("The command ended without an answer"));
  const char* page = webkit_web_view_get_uri(view);
  std::string page_uri = page ? page : "";
  Json parsed = Json::parse(message, nullptr, false);
  bool from_our_page = page_uri.rfind(std::string(kAppOrigin) + "/", 0) == 0 && parsed.is_object() &&
                       parsed.value("frame", std::string()) == frame_token_;
  if (!from_our_page) {
    return reply(CommandResult::failure("Message refused: only the main frame of the program's page may call"));
  }
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return reply(CommandResult::failure("Message without a command"));
  Json args = parsed.contains("args") ? parsed["args"] : Json(nullptr);
  CallRouting routing{&context_.main_permissions, &builder_.services, &builder_.command,
                      [this](const std::string& name, const Json& call_args, CommandReply call_reply) {
                        shell_call(name, call_args, std::move(call_reply));
                      }};
  route_page_call(*this, routing, cmd->get<std::string>(), std::move(args), std::move(reply));
}

void WindowApp::shell_call(const std::string& name, const Json& args, CommandReply reply) {
  if (answer_builtin_call(*this, context_.version, name, args, reply)) return;
  if (name == "plugin:opener|reveal_item_in_dir") {
    auto path = args.find("path");
    if (path == args.end() || !path->is_string()) return reply(CommandResult::failure("reveal needs a path"));
    runtime_.spawn_blocking([path = path->get<std::string>(), reply] {
      auto error = platform::reveal_item(path);
      reply(error ? CommandResult::failure(*error) : CommandResult::success(nullptr));
    });
    return;
  }
  if (name == "plugin:dialog|open") {
    auto main = windows_.find("main");
    GtkWindow* parent = main == windows_.end() ? nullptr : main->second->gtk_window();
    bool folder = args.value("directory", false);
    std::string title = args.contains("title") && args["title"].is_string()
                            ? args["title"].get<std::string>()
                            : std::string(folder ? "Choose a folder" : "Choose a file");
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        title.c_str(), parent, folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (args.contains("defaultPath") && args["defaultPath"].is_string()) {
      gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), args["defaultPath"].get<std::string>().c_str());
    }
    auto* pending = new CommandReply(std::move(reply));
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* chooser, int response, CommandReply* answer) {
                       Json chosen = nullptr;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
                         if (file) chosen = std::string(file);
                         g_free(file);
                       }
                       (*answer)(CommandResult::success(chosen));
                       delete answer;
                       g_object_unref(chooser);
                     }),
                     pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return;
  }
  reply(CommandResult::failure("Command " + name + " not allowed"));
}

}  // namespace glimbra::shell
