// One Glimbra Pro per user: a second launch hands over to the program already running, which comes forward, and
// ends, so the stores keep one writer. The first launch is the program's own start in this process, so the test
// can act in its page as the page does; the later launches are the program's executable, on the same private
// session bus and X server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// X11's headers define None, a name gtest's own headers use, so they come after them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "program/app_context.h"
#include "shell/run.h"
#include "support/bridge_process.h"
#include "support/private_display.h"
#include "support/program_folders.h"
#include "support/session_bus.h"
#include "support/wait.h"
#include "support/window_driving.h"

extern char** environ;

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::run_js;
using testing::run_until;

// The bus first: GIO keeps the first session bus it connects to for the life of the process.
const auto* const kBus = ::testing::AddGlobalTestEnvironment(new testing::PrivateBusEnvironment);
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new testing::PrivateDisplay);

// The program's executable with this process's environment and `extra` (NAME=value) on top; what it prints goes
// to `output` when given.
pid_t launch(const std::vector<std::string>& extra, const std::optional<fs::path>& output = std::nullopt) {
  std::vector<std::string> texts(extra);
  for (char** entry = environ; *entry; ++entry) texts.emplace_back(*entry);
  std::vector<char*> environment;
  environment.reserve(texts.size() + 1);
  for (std::string& text : texts) environment.push_back(text.data());
  environment.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (output) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  char* argv[] = {const_cast<char*>(GLIMBRA_BINARY), nullptr};
  pid_t child = -1;
  EXPECT_EQ(posix_spawn(&child, GLIMBRA_BINARY, &actions, nullptr, argv, environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  return child;
}

// The exit status of `child` once it has ended, while `wait` turns whatever loop the test needs; -1 when it did not
// end in time or a signal ended it.
int exit_status(pid_t child, const std::function<bool(const std::function<bool()>&)>& wait) {
  int status = 0;
  bool ended = wait([&] { return waitpid(child, &status, WNOHANG) == child; });
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Looks at each mapped top-level window (with no window manager, the root's children), bottom to top of the
// stacking order. Another program's window may go while it is looked at: X's errors are ignored meanwhile.
void for_each_mapped_window(Display* display, const std::function<void(::Window)>& look) {
  ::Window root = 0, parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
      look(children[i]);
    }
  }
  gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
  if (children) XFree(children);
}

// The mapped window highest in the screen's stacking order.
::Window topmost_window(Display* display) {
  ::Window top = 0;
  for_each_mapped_window(display, [&](::Window window) { top = window; });
  return top;
}

::Window focused_window(Display* display) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

std::string text_property(Display* display, ::Window window, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1024, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data) {
    text.assign(reinterpret_cast<char*>(data), count);
  }
  if (data) XFree(data);
  return text;
}

class OneProgram : public testing::ProgramFoldersTest {
 protected:
  void SetUp() override {
    ProgramFoldersTest::SetUp();
    display_ = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  }

  // Sets the capture's favourite through the page's own channel, as the star on its card does.
  void star(WebKitWebView* view, const std::string& id) {
    const Json args{{"id", id}, {"metadata", {{"isFavorite", true}}}, {"via", "menu"}};
    run_js(view,
           "window.__starred = undefined; window.webkit.messageHandlers.ipc.postMessage({cmd: 'metadata_set', "
           "args: " +
               args.dump() + "}).then((reply) => { window.__starred = reply; })");
    ASSERT_TRUE(run_until([&] { return run_js(view, "return window.__starred !== undefined") == true; }));
    EXPECT_EQ(Json::parse(run_js(view, "return window.__starred").get<std::string>())["ok"], true);
  }

  // Another program's window, in front of everything and with the keyboard focus.
  ::Window cover_the_screen() {
    const ::Window cover = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1000, 800, 0, 0, 0);
    XMapRaised(display_, cover);
    XSync(display_, False);
    EXPECT_TRUE(run_until([&] { return topmost_window(display_) == cover; }));
    XSetInputFocus(display_, cover, RevertToParent, CurrentTime);
    XSync(display_, False);
    return cover;
  }

  Display* display_ = nullptr;
};

// A program started without a session bus cannot be reached by a later launch, on a bus or not, and GLib would
// let a second program start on the same stores: the lock in the data folder that the running program holds
// refuses it instead. A launch on the bus first waits a while, as for a program that is closing.
TEST_F(OneProgram, WhereTheRunningProgramCannotBeReachedASecondLaunchIsRefused) {
  const std::string no_bus = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root / "no-bus").string();
  const pid_t first = launch({no_bus});
  const auto waiting = [](const std::function<bool()>& done) { return testing::wait_until(done); };
  // The web view's storage appears once the program holds the lock and has its window.
  ASSERT_TRUE(testing::wait_until([&] { return fs::exists(root / "data/com.glimapp.GlimbraPro/webview"); }));

  struct Case {
    std::string what;
    std::vector<std::string> environment;
    std::string refusal;
  };
  for (const Case& one : {
           Case{"without a session bus",
                {no_bus},
                "Glimbra Pro is already running. Without a session bus this launch cannot bring its window "
                "forward.\n"},
           Case{"on the session bus",
                {},
                "Glimbra Pro is already running but does not answer, so this launch cannot bring its window "
                "forward.\n"},
       }) {
    SCOPED_TRACE(one.what);
    const pid_t second = launch(one.environment, root / "second.txt");
    EXPECT_EQ(exit_status(second, waiting), 1);
    EXPECT_THAT(testing::read_file(root / "second.txt"), ::testing::EndsWith(one.refusal));
    EXPECT_EQ(kill(first, 0), 0) << "the first program runs on";
  }

  kill(first, SIGTERM);
  EXPECT_EQ(exit_status(first, waiting), 0);
}

// The program's mapped windows on the display, by the process each belongs to; the most seen at once is kept.
class ProgramWindows {
 public:
  explicit ProgramWindows(Display* display) : display_(display) {}

  std::vector<pid_t> now() {
    std::vector<pid_t> owners;
    for_each_mapped_window(display_, [&](::Window window) {
      XClassHint hint{};
      if (!XGetClassHint(display_, window, &hint)) return;
      const bool ours = hint.res_class && std::string(hint.res_class) == "com.glimapp.GlimbraPro";
      XFree(hint.res_name);
      XFree(hint.res_class);
      if (ours) owners.push_back(window_pid(window));
    });
    most_ = std::max(most_, owners.size());
    return owners;
  }
  bool shown_by(pid_t process) {
    const auto owners = now();
    return std::find(owners.begin(), owners.end(), process) != owners.end();
  }
  std::size_t most() const { return most_; }

 private:
  pid_t window_pid(::Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    pid_t pid = -1;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success &&
        data && items == 1 && format == 32) {
      pid = static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data));
    }
    if (data) XFree(data);
    return pid;
  }

  Display* display_;
  std::size_t most_ = 0;
};

// A launch that reaches the bus in the last moments of the first program's exit (its window closed and its
// stores saved, its name on the bus still held but no longer answered) must not run beside it, nor run without the
// name: it waits for the first to end and then becomes the one program, which later launches hand over to.
TEST_F(OneProgram, ALaunchWhileTheFirstClosesWaitsForItToEndAndThenRunsAlone) {
  ProgramWindows windows(display_);
  // Every wait looks at the windows, so a second program would be seen whenever it showed.
  const auto watching = [&](const std::function<bool()>& done) {
    return testing::wait_until([&] {
      windows.now();
      return done();
    });
  };
  const fs::path hold = root / "exit-hold";
  ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
  const pid_t first = launch({"GLIMBRA_HOLD_EXIT=" + hold.string()}, root / "first.txt");
  ASSERT_TRUE(watching([&] { return windows.shown_by(first); })) << testing::read_file(root / "first.txt");
  const std::string owner = testing::bus_name_owner("com.glimapp.GlimbraPro");
  ASSERT_EQ(testing::bus_peer_pid(owner), first);
  testing::BusMonitor calls_to_first(testing::PrivateBusEnvironment::bus->address(),
                                     "type='method_call',destination='" + owner + "'");

  // The first closes and stops at its last step, reading the FIFO: only then can its other end be opened.
  kill(first, SIGTERM);
  int holding = -1;
  ASSERT_TRUE(watching([&] {
    holding = open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return holding >= 0;
  }));
  const pid_t second = launch({}, root / "second.txt");
  ASSERT_TRUE(watching([&] {
    for (const std::string& caller : calls_to_first.callers()) {
      if (testing::bus_peer_pid(caller) == second) return true;
    }
    return false;
  })) << "the second launch should ask the closing program to come forward";
  close(holding);
  EXPECT_EQ(exit_status(first, watching), 0);

  ASSERT_TRUE(watching([&] { return windows.shown_by(second); })) << testing::read_file(root / "second.txt");
  const pid_t third = launch({});
  EXPECT_EQ(exit_status(third, watching), 0) << "a later launch should hand over to the second";
  EXPECT_TRUE(windows.shown_by(second));
  kill(second, SIGTERM);
  EXPECT_EQ(exit_status(second, watching), 0);
  EXPECT_EQ(windows.most(), 1u) << "two programs ran at once";
}

// Last: the test process keeps the program's name on the bus after this (GTK keeps the application it registered),
// and the tests before it need the name free for the programs they launch.
TEST_F(OneProgram, ASecondLaunchBringsTheRunningWindowForwardAndEnds) {
  AppContext context = build_app_context();
  shell::WindowedProgram first = shell::windowed_program(context);
  ASSERT_EQ(first.instance->role(), shell::SingleInstance::Role::first);
  ASSERT_TRUE(first.app);
  first.app->ready(shell::run_events(first.program));
  WebKitWebView* view = first.app->web_view("main");
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
  ASSERT_TRUE(run_until([&] {
    return gtk_widget_get_mapped(window) &&
           run_js(view, "return location.origin + ' ' + document.readyState") == "app://localhost complete";
  }));
  star(view, "before");
  const ::Window own = gdk_x11_window_get_xid(gtk_widget_get_window(window));
  const ::Window cover = cover_the_screen();
  ASSERT_NE(focused_window(display_), own);

  // A launcher's startup id carries the time of the click that launched it, which lets the window take the focus.
  const std::string startup_id =
      "glimbra-second-launch_TIME" + std::to_string(gdk_x11_get_server_time(gtk_widget_get_window(window)));
  const pid_t second = launch({"DESKTOP_STARTUP_ID=" + startup_id});
  EXPECT_EQ(exit_status(second, run_until), 0) << "the second launch should hand over and end";
  EXPECT_TRUE(run_until([&] { return topmost_window(display_) == own && focused_window(display_) == own; }))
      << "the running window should come forward";
  GdkWindow* leader = gdk_display_get_default_group(gdk_display_get_default());
  EXPECT_EQ(text_property(display_, gdk_x11_window_get_xid(leader), "_NET_STARTUP_ID"), startup_id);

  // The browser tests' bridge runs stay programs of their own, beside the one in the window.
  {
    testing::BridgeProcess bridge(GLIMBRA_BINARY, testing::fresh_folders(root / "bridge"));
    ASSERT_TRUE(bridge.started()) << bridge.error_output();
    EXPECT_EQ(bridge.ipc("metadata_all")["ok"], true);
  }

  star(view, "after");
  XDestroyWindow(display_, cover);
  first.app->close_all_windows();
  ASSERT_TRUE(run_until([&] { return first.app->finished(); }));
  first.app->shut_down();
  const Json saved = Json::parse(testing::read_file(root / "data/com.glimapp.GlimbraPro/library-metadata.json"));
  for (const char* id : {"before", "after"}) {
    EXPECT_EQ(saved["captures"].value(id, Json::object()).value("isFavorite", false), true) << id << " " << saved;
  }
}

}  // namespace
}  // namespace glimbra
