// One window of the program with its web view, as the back end sees it: a Window.
#pragma once

#include <memory>

#include "ipc/app_handle.h"
#include "program/app.h"
#include "program/app_context.h"

// GTK's and WebKit's own struct tags, declared here so that this header needs none of their headers.
typedef struct _WebKitWebView WebKitWebView;  // NOLINT(bugprone-reserved-identifier)
typedef struct _GtkWindow GtkWindow;          // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

class WindowApp;
class MainWindow;

struct DeleteMainWindow {
  void operator()(MainWindow* window) const;
};
using MainWindowPtr = std::unique_ptr<MainWindow, DeleteMainWindow>;

// Makes the window and its view from `config`; nothing shows or loads before `start_window`.
MainWindowPtr make_main_window(WindowApp& app, const WindowConfig& config);
// The window as the back end's Window.
Window& as_window(MainWindow& window);
// Connects the window's events and loads the start page; runs after the set-up hook has returned.
void start_window(MainWindow& window);
// Destroys the window's widget; the object stays, so handlers still on the stack may finish.
void destroy_window(MainWindow& window);
// The window's view and GTK window; null once the window was destroyed.
WebKitWebView* window_view(const MainWindow& window);
GtkWindow* window_gtk(const MainWindow& window);
// Whether the window follows the desktop's theme, and the theme the desktop asks for.
bool window_follows_system(const MainWindow& window);
Theme window_system_theme(const MainWindow& window);
// Passes one of the window's events to the back end.
void send_window_event(MainWindow& window, const WindowEvent& event);

}  // namespace glimbra::shell
