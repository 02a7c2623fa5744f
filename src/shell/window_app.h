// The windowed host: GTK windows with a WebKitGTK web view showing the page from app://localhost/.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/color_scheme.h"
#include "program/app_context.h"
#include "shell/builder.h"
#include "shell/calls.h"
#include "shell/gobject_ptr.h"
#include "shell/main_window.h"
#include "shell/reply_store.h"
#include "shell/schemes.h"

// WebKit's own declarations of its types, so this header needs no webkit2.h.
typedef struct _WebKitWebView WebKitWebView;                        // NOLINT(bugprone-reserved-identifier)
typedef struct _WebKitWebContext WebKitWebContext;                  // NOLINT(bugprone-reserved-identifier)
typedef struct _WebKitWebsiteDataManager WebKitWebsiteDataManager;  // NOLINT(bugprone-reserved-identifier)
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;      // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

struct WindowOptions {
  PageSource page;
  std::filesystem::path data_dir;   // the web view's persistent storage (local storage among it)
  std::filesystem::path cache_dir;  // the web view's caches
  bool developer_extras = false;
};

class WindowApp final : public AppHandle {
 public:
  // Initialises GTK; the text of the failure when there is no display. Nothing is read or written before `ready`.
  static std::unique_ptr<WindowApp> build(const AppContext& context, Builder builder, WindowOptions options,
                                          std::string& error);
  ~WindowApp() override;

  // The ready pass: creates the web context and the configured windows, calls the set-up hook, then connects the
  // handlers, loads the page and passes the ready event on. A window that cannot be made or a failed set-up ends
  // the process.
  void ready(RunEventHandler run_event);
  // Runs the ready pass and the main loop until the last window has closed; returns the exit status.
  int run(RunEventHandler run_event);
  // Raises the main window, once shown, and gives it the focus: another launch of the program asked for it.
  void bring_forward();
  // The exit path of closing the main window (also taken on SIGTERM and SIGINT).
  void close_all_windows();
  bool finished() const { return finished_; }
  // Destroys the windows, web views and the web context, so WebKit writes out local storage. Idempotent.
  void shut_down();

  void emit(const std::string& name, const Json& payload) override;
  Window* window(const std::string& label) override;
  Runtime& runtime() override { return runtime_; }
  DragOutResult drag_files_out(const std::string& window_label,
                               const std::vector<std::filesystem::path>& files) override;

  WebKitWebView* web_view(const std::string& label);
  // The label of the window showing `view`; empty for none.
  std::string window_label(WebKitWebView* view) const;

 private:
  WindowApp(const AppContext& context, Builder builder, WindowOptions options);
  void create_web_context();
  void window_destroyed(const std::string& label);
  void exit_loop();
  // Checks the page's address on the main loop, then reads and routes the message on a worker.
  void receive_page_call(WebKitWebView* view, std::string message, std::function<void(std::string)> send);
  void take_page_call(const std::string& message, CommandReply reply);
  // Parks a large envelope for the page of `window` to fetch, leaving the envelope that points it there.
  EnvelopeHandOver park_large_replies(std::string window);
  // Serves app://localhost/reply/<token> and returns true; false for every other address.
  bool serve_parked_reply(WebKitURISchemeRequest* request);
  // Forgets the parked replies whose time ran out, while any are left.
  void sweep_parked_replies();
  static CommandResult refused_message();
  void shell_call(const std::string& name, const Json& args, CommandReply reply);
  void theme_changed();
  // The desktop's dark-style preference, once the ready pass has started following it.
  platform::ColorScheme desktop_color_scheme() const;

  const AppContext& context_;
  Builder builder_;
  WindowOptions options_;
  RunEventHandler run_event_;
  std::string frame_token_;  // stamped on messages by the top frame of the app origin only
  GObjectPtr<WebKitWebsiteDataManager> data_manager_;
  GObjectPtr<WebKitWebContext> web_context_;
  std::map<std::string, MainWindowPtr> windows_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
  bool finished_ = false;
  bool quit_requested_ = false;
  unsigned long theme_name_handler_ = 0;
  std::unique_ptr<platform::ColorSchemeWatch> color_scheme_;
  ReplyStore parked_replies_;
  unsigned int sweep_source_ = 0;  // the pending sweep of the parked replies
  // Last, so its workers stop before anything they may reach goes away.
  Runtime runtime_;

  friend class MainWindow;
};

}  // namespace glimbra::shell
