#include "shell/window_app.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <future>

#include "base/fatal.h"
#include "ipc/call_text.h"
#include "platform/allocator.h"
#include "platform/message_language.h"
#include "platform/opener.h"
#include "platform/own_executable.h"
#include "platform/random.h"
#include "shell/calls.h"
#include "shell/drag_out.h"
#include "shell/main_loop.h"
#include "shell/main_window.h"
#include "shell/reply_deflate.h"
#include "shell/schemes.h"
#include "shell/startup_id.h"
#include "shell/window_calls.h"

namespace glimbra::shell {

namespace {

// The build folder and the self-contained folder keep the program's icons in icons/ beside the executable; an
// installed program finds them in the icon theme.
void use_icons_beside_executable() {
  auto executable = platform::own_executable();
  if (!executable) return;
  const std::filesystem::path icons = executable->parent_path() / "icons";
  std::error_code error;
  if (std::filesystem::is_directory(icons, error)) {
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), icons.c_str());
  }
}

// Replies from this size on go to the page by fetch: through the message channel the main loop would turn the
// whole text into a script string, and the window could neither paint nor take input meanwhile.
constexpr size_t kParkedReply = size_t{256} << 10;
// What the page may leave unfetched at once; a reply beyond it takes the message channel.
constexpr ReplyStore::Limits kParkingLimits{size_t{512} << 20, 32, std::chrono::seconds(30)};
constexpr guint kSweepSeconds = 10;

}  // namespace

std::unique_ptr<WindowApp> WindowApp::build(const AppContext& context, Builder builder, WindowOptions options,
                                            std::string& error) {
  // The program's name on the desktop: X11's WM_CLASS and Wayland's app id, which match the launcher's name and
  // its StartupWMClass, so docks group the window under the launcher.
  g_set_prgname(context.identifier.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    error = "cannot open a display (DISPLAY or WAYLAND_DISPLAY is not usable)";
    return nullptr;
  }
  gdk_set_program_class(context.identifier.c_str());
  platform::prepare_message_language();
  use_icons_beside_executable();
  gtk_window_set_default_icon_name(context.identifier.c_str());
  return std::unique_ptr<WindowApp>(new WindowApp(context, std::move(builder), std::move(options)));
}

WindowApp::WindowApp(const AppContext& context, Builder builder, WindowOptions options)
    : context_(context),
      builder_(std::move(builder)),
      options_(std::move(options)),
      frame_token_(platform::random_hex_token(24)),
      parked_replies_(kParkingLimits) {}

WindowApp::~WindowApp() { shut_down(); }

void WindowApp::shut_down() {
  platform::set_startup_id_source(nullptr);
  close_all_windows();
  if (theme_name_handler_) g_signal_handler_disconnect(gtk_settings_get_default(), theme_name_handler_);
  theme_name_handler_ = 0;
  color_scheme_.reset();
  if (sweep_source_) g_source_remove(sweep_source_);
  sweep_source_ = 0;
  drain_main_loop();
  windows_.clear();
  web_context_.reset();
  data_manager_.reset();
  drain_main_loop();
}

void WindowApp::create_web_context() {
  // WebKit would create missing folders 0755; the program's folders hold private data and stay 0700.
  g_mkdir_with_parents(options_.data_dir.c_str(), 0700);
  g_mkdir_with_parents(options_.cache_dir.c_str(), 0700);
  data_manager_.reset(webkit_website_data_manager_new("base-data-directory", options_.data_dir.c_str(),
                                                      "base-cache-directory", options_.cache_dir.c_str(), nullptr));
  web_context_.reset(webkit_web_context_new_with_website_data_manager(data_manager_.get()));
  // The browser model keeps every resource a page no longer shows, up to a share of the machine's memory: each
  // search or scroll through a large library left the decoded thumbnails it passed in the web process for good. The
  // page is one local document with no navigation, which is what the document-viewer model is for.
  webkit_web_context_set_cache_model(web_context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_web_context_register_uri_scheme(
      web_context_.get(), "app",
      [](WebKitURISchemeRequest* request, gpointer self) {
        auto* app = static_cast<WindowApp*>(self);
        if (!app->serve_parked_reply(request)) serve_app_scheme(app->options_.page, request);
      },
      this, nullptr);
  for (const auto& [name, handler] : builder_.schemes) {
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
    auto* entry = new std::pair<WindowApp*, const SchemeHandler*>(this, &handler);
    webkit_web_context_register_uri_scheme(
        web_context_.get(), name.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
          auto* target = static_cast<std::pair<WindowApp*, const SchemeHandler*>*>(data);
          WindowApp& app = *target->first;
          serve_custom_scheme(app, *target->second, app.window_label(webkit_uri_scheme_request_get_web_view(request)),
                              request);
        },
        entry, [](gpointer data) { delete static_cast<std::pair<WindowApp*, const SchemeHandler*>*>(data); });
  }
  g_signal_connect(
      web_context_.get(), "download-started",
      G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }),
      nullptr);
}

void WindowApp::ready(RunEventHandler run_event) {
  run_event_ = std::move(run_event);
  create_web_context();
  // Before the set-up hook, which shows the main window in the theme the desktop asks for.
  color_scheme_ = std::make_unique<platform::ColorSchemeWatch>([this] { theme_changed(); });
  for (const auto& config : context_.windows) {
    windows_.emplace(config.label, make_main_window(*this, config));
  }
  if (windows_.empty()) fatal("Failed to setup app: the configuration lists no window");
  if (builder_.setup) {
    if (auto error = builder_.setup(*this)) {
      fatal("Failed to setup app: error encountered during setup hook: " + *error);
    }
  }
  theme_name_handler_ = g_signal_connect_swapped(gtk_settings_get_default(), "notify::gtk-theme-name",
                                                 G_CALLBACK(+[](WindowApp* self) { self->theme_changed(); }), this);
  for (auto& [label, window] : windows_) start_window(*window);
  platform::set_startup_id_source(file_manager_startup_id);
  if (run_event_) run_event_(*this, RunEvent::ready);
}

int WindowApp::run(RunEventHandler run_event) {
  post_to_main([this, run_event = std::move(run_event)]() mutable { ready(std::move(run_event)); });
  while (!finished_) g_main_context_iteration(nullptr, TRUE);
  return 0;
}

platform::ColorScheme WindowApp::desktop_color_scheme() const {
  return color_scheme_ ? color_scheme_->preference() : platform::ColorScheme::no_preference;
}

void WindowApp::theme_changed() {
  for (auto& [label, window] : windows_) {
    if (!window_follows_system(*window)) continue;
    as_window(*window).set_theme(std::nullopt);
    Theme theme = window_system_theme(*window);
    send_window_event(*window, {WindowEvent::Kind::theme_changed, false, theme});
    emit("theme-changed", theme == Theme::light ? "light" : "dark");
  }
}

void WindowApp::bring_forward() {
  auto main = windows_.find("main");
  GtkWindow* window = main == windows_.end() ? nullptr : window_gtk(*main->second);
  // A window that set-up has not shown yet shows itself, in front, once it has.
  if (window && gtk_widget_get_visible(GTK_WIDGET(window))) gtk_window_present(window);
}

void WindowApp::close_all_windows() {
  std::vector<MainWindow*> open;
  for (auto& [label, window] : windows_) open.push_back(window.get());
  for (auto* window : open) destroy_window(*window);
}

void WindowApp::window_destroyed(const std::string& label) {
  parked_replies_.drop_window(label);
  // The window object stays until the app goes away: its handlers may still be on the stack.
  bool any_left = false;
  for (auto& [name, window] : windows_) {
    if (name != label && window_gtk(*window)) any_left = true;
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
      if (!window_gtk(*window)) continue;
      GVariantBuilder arguments;
      g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
      g_variant_builder_add(&arguments, "{sv}", "text", g_variant_new_string(text.c_str()));
      webkit_web_view_call_async_javascript_function(
          window_view(*window), "if (typeof window.__glimbraDeliver === 'function') window.__glimbraDeliver(text);", -1,
          g_variant_builder_end(&arguments), nullptr, nullptr, nullptr, nullptr, nullptr);
    }
  });
}

Window* WindowApp::window(const std::string& label) {
  auto found = windows_.find(label);
  return found == windows_.end() || !window_gtk(*found->second) ? nullptr : &as_window(*found->second);
}

DragOutResult WindowApp::drag_files_out(const std::string& window_label,
                                        const std::vector<std::filesystem::path>& files) {
  auto answer = std::make_shared<std::promise<DragOutResult>>();
  std::future<DragOutResult> outcome = answer->get_future();
  post_to_main([this, window_label, files, answer] {
    auto found = windows_.find(window_label);
    GtkWindow* window = found == windows_.end() ? nullptr : window_gtk(*found->second);
    if (!window) return answer->set_value(DragOutResult{false, "window not found: " + window_label});
    drag_files_out_of(GTK_WIDGET(window), GTK_WIDGET(window_view(*found->second)), files,
                      [answer](DragOutResult result) { answer->set_value(std::move(result)); });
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
  return found == windows_.end() ? nullptr : window_view(*found->second);
}

std::string WindowApp::window_label(WebKitWebView* view) const {
  for (const auto& [label, window] : windows_) {
    if (window_view(*window) == view) return label;
  }
  return {};
}

void WindowApp::receive_page_call(WebKitWebView* view, std::string message, std::function<void(std::string)> send) {
  CommandReply reply = envelope_reply(runtime_, std::move(send), park_large_replies(window_label(view)));
  const char* page = webkit_web_view_get_uri(view);
  const std::string_view page_uri = page ? page : "";
  const std::string_view origin = kAppOrigin;
  if (!page_uri.starts_with(origin) || page_uri.substr(origin.size(), 1) != "/") return reply(refused_message());
  // Reading the message costs time in its size, so it happens on a worker: the window and every other call
  // go on meanwhile.
  runtime_.spawn([this, message = std::move(message), reply = std::move(reply)]() mutable {
    take_page_call(message, std::move(reply));
  });
}

CommandResult WindowApp::refused_message() {
  return CommandResult::failure("Message refused: only the main frame of the program's page may call");
}

void WindowApp::take_page_call(const std::string& message, CommandReply reply) {
  CallText call = parse_call_text(message);
  if (!call.broken_bound.empty()) {
    const std::string name = top_level_text(message, "cmd").value_or("");
    return reply(CommandResult::failure(call_bound_error(name, call.broken_bound)));
  }
  Json parsed = call.value ? std::move(*call.value) : Json();
  const auto frame = parsed.find("frame");
  if (frame == parsed.end() || !frame->is_string() || frame->get_ref<const std::string&>() != frame_token_) {
    return reply(refused_message());
  }
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string()) return reply(CommandResult::failure("Message without a command"));
  const auto found_args = parsed.find("args");
  Json args = found_args == parsed.end() ? Json(nullptr) : std::move(*found_args);
  CallRouting routing{&context_.main_permissions, &builder_.services, &builder_.command,
                      on_main_loop([this](const std::string& name, const Json& call_args, CommandReply call_reply) {
                        shell_call(name, call_args, std::move(call_reply));
                      })};
  route_page_call(*this, routing, cmd->get<std::string>(), std::move(args), std::move(reply));
}

void WindowApp::shell_call(const std::string& name, const Json& args, CommandReply reply) {
  if (answer_builtin_call(*this, context_.version, name, args, reply)) return;
  auto main = windows_.find("main");
  const bool shown = main != windows_.end();
  answer_window_call(runtime_, shown ? window_gtk(*main->second) : nullptr,
                     shown ? window_view(*main->second) : nullptr, name, args, std::move(reply));
}

EnvelopeHandOver WindowApp::park_large_replies(std::string window) {
  return [this, window = std::move(window)](std::string& text) {
    if (text.size() < kParkedReply) return;
    // The memory of a large reply goes back to the system once the page has fetched it and it is freed.
    std::weak_ptr<int> alive = lifetime_;
    std::shared_ptr<std::string> kept(new std::string(deflate_text(text)), [this, alive](std::string* gone) {
      delete gone;
      post_to_main([this, alive] {
        if (!alive.expired()) runtime_.spawn_blocking([] { platform::release_free_memory(); });
      });
    });
    auto token = parked_replies_.put(window, kept, ReplyStore::Clock::now());
    // Without room in the store the text itself takes the channel.
    if (!token) return;
    text = fetch_envelope_text(*token);
    post_to_main([this, alive] {
      // Once the windows are gone nothing is fetched any more, and the app may be going away.
      if (!alive.expired() && !finished_ && !sweep_source_) {
        sweep_source_ = g_timeout_add_seconds(
            kSweepSeconds,
            [](gpointer self) {
              static_cast<WindowApp*>(self)->sweep_parked_replies();
              return static_cast<WindowApp*>(self)->sweep_source_ ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
            },
            this);
      }
    });
  };
}

void WindowApp::sweep_parked_replies() {
  parked_replies_.drop_expired(ReplyStore::Clock::now());
  if (parked_replies_.size() == 0) sweep_source_ = 0;
}

bool WindowApp::serve_parked_reply(WebKitURISchemeRequest* request) {
  auto token = parked_reply_token(request);
  if (!token) return false;
  // Any request naming a token uses it up, whoever asks.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  auto text = parked_replies_.take(*token, window_label(view), ReplyStore::Clock::now());
  finish_with_parked_reply(request, request_from_own_page(request) ? std::move(text) : nullptr);
  return true;
}

}  // namespace glimbra::shell
