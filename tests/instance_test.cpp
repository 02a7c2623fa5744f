// One Glimbra Pro per user: a second launch hands over to the program already running, which comes forward, and
// ends, so the stores keep one writer; a launch that cannot take the lock in the data folder does not run at all. The
// first launch is the program's own start in this process, so the test can act in its page as the page does; the later
// launches are the program's executable, on the same X server and on the same private session bus, another or none.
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
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/os_error.h"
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

// Waits until the condition holds, turning whatever loop the test needs meanwhile; false when it did not in time.
using Wait = std::function<bool(const std::function<bool()>&)>;

// The wait of a test whose programs are all other processes.
bool waiting(const std::function<bool()>& done) { return testing::wait_until(done); }

// The exit status of `child` once it has ended; -1 when it did not end in time or a signal ended it.
int exit_status(pid_t child, const Wait& wait) {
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

// A later launch that cannot hand over to the running program: how it is launched (NAME=value on top of this
// process's environment) and what it says as it ends.
struct Refusal {
  std::string what;
  std::vector<std::string> environment;
  std::string message;
};

const std::string kRefusedWithoutBus =
    "Glimbra Pro is already running. Without a session bus this launch cannot bring its window forward.\n";
const std::string kRefusedUnanswered =
    "Glimbra Pro is already running but does not answer, so this launch cannot bring its window forward.\n";

// A session bus address where no bus listens, as in a shell without the desktop's bus.
std::string no_bus(const fs::path& root) { return "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root / "no-bus").string(); }

// Another private bus, for launches of its own: this process, and the launches it makes without one, stay on the
// suite's bus.
std::unique_ptr<testing::PrivateSessionBus> another_bus() {
  testing::ScopedEnv suites_bus("DBUS_SESSION_BUS_ADDRESS", testing::PrivateBusEnvironment::bus->address());
  return std::make_unique<testing::PrivateSessionBus>();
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

  // Launches the program as `later` says and expects it to end refused, with its message, while the first program
  // runs on (`first_runs`); `wait` turns whatever loop the first needs meanwhile.
  void expect_refused(const Refusal& later, const std::function<bool()>& first_runs, const Wait& wait) {
    SCOPED_TRACE(later.what);
    const fs::path output = root / "second.txt";
    const pid_t launched = launch(later.environment, output);
    EXPECT_EQ(exit_status(launched, wait), 1);
    EXPECT_THAT(testing::read_file(output), ::testing::EndsWith(later.message));
    EXPECT_TRUE(first_runs()) << "the first program should run on";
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
  // Waits as `wait` does, looking at the windows at every check, so a second program is seen whenever it shows.
  Wait watching(Wait wait) {
    return [this, wait = std::move(wait)](const std::function<bool()>& done) {
      return wait([&] {
        now();
        return done();
      });
    };
  }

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

// A program started without a session bus cannot be reached by a later launch, on a bus or not, and GLib would
// let a second program start on the same stores: the lock in the data folder that the running program holds
// refuses it instead. A launch on the bus first waits a while, as for a program that is closing.
TEST_F(OneProgram, WhereTheRunningProgramCannotBeReachedASecondLaunchIsRefused) {
  ProgramWindows windows(display_);
  const Wait watching = windows.watching(waiting);
  const pid_t first = launch({no_bus(root)});
  // The web view's storage appears once the program holds the lock and has its window.
  ASSERT_TRUE(watching([&] { return fs::exists(root / "data/com.glimapp.GlimbraPro/webview"); }));

  for (const Refusal& later : {
           Refusal{"without a session bus", {no_bus(root)}, kRefusedWithoutBus},
           Refusal{"on the session bus", {}, kRefusedUnanswered},
       }) {
    expect_refused(
        later, [&] { return waitpid(first, nullptr, WNOHANG) == 0; }, watching);
  }

  kill(first, SIGTERM);
  EXPECT_EQ(exit_status(first, watching), 0);
  EXPECT_EQ(windows.most(), 1u) << "two programs ran at once";
}

// Where the lock in the data folder cannot be taken for another reason than a program holding it, nothing would keep
// a later launch that the bus does not reach off the same files: the launch says why and ends before it runs, on
// the bus or not; a link at the lock's name is said as such, not as the system's "Too many levels of symbolic
// links". The file's permissions do not stop root, who runs the tests; what stands at the lock's name does.
TEST_F(OneProgram, ALaunchThatCannotTakeTheLockSaysWhyAndDoesNotRun) {
  const fs::path data = root / "data/com.glimapp.GlimbraPro", lock = data / "instance.lock";
  struct Case {
    std::string what;
    std::vector<std::string> environment;
    std::function<void()> stand_in_the_way;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a folder at its name, without a session bus",
       {no_bus(root)},
       [&] { fs::create_directories(lock); },
       platform::os_error_text(EISDIR)},
      {"a link at its name, on the session bus",
       {},
       [&] {
         testing::write_file(root / "elsewhere", "");
         fs::create_symlink(root / "elsewhere", lock);
       },
       "a link stands at its name"},
  };
  ProgramWindows windows(display_);
  for (const Case& one : cases) {
    SCOPED_TRACE(one.what);
    fs::remove_all(data);
    fs::create_directories(data);
    one.stand_in_the_way();
    const fs::path output = root / "launch.txt";
    const pid_t launched = launch(one.environment, output);
    EXPECT_EQ(exit_status(launched, windows.watching(waiting)), 1);
    EXPECT_THAT(testing::read_file(output),
                ::testing::EndsWith("Glimbra Pro cannot lock " + lock.string() + ": " + one.reason +
                                    ". Without that lock it cannot make sure that no other Glimbra Pro runs on the "
                                    "same files, so this launch ends.\n"));
    EXPECT_FALSE(fs::exists(data / "webview")) << "the program ran";
  }
  EXPECT_EQ(windows.most(), 0u) << "a window showed";
}

// A launch that reaches the bus in the last moments of the first program's exit (its window closed and its
// stores saved, its name on the bus still held but no longer answered) must not run beside it, nor run without the
// name: it waits for the first to end and then becomes the one program, which later launches hand over to.
TEST_F(OneProgram, ALaunchWhileTheFirstClosesWaitsForItToEndAndThenRunsAlone) {
  ProgramWindows windows(display_);
  const Wait watching = windows.watching(waiting);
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

// The program runs on the suite's bus: a launch on that bus hands over to it; one on another bus, or on none, cannot
// reach it and is refused by the lock, and the stores keep what the program was told before and after.
// Last: the test process keeps the program's name on the bus after this (GTK keeps the application it registered),
// and the tests before it need the name free for the programs they launch.
TEST_F(OneProgram, ASecondLaunchOnTheBusHandsOverAndOneOnAnotherBusOrNoneIsRefused) {
  // Made before the program's threads start, as it sets this process's environment for a moment.
  const std::unique_ptr<testing::PrivateSessionBus> other = another_bus();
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

  // Launches that cannot reach this program, on a bus of their own or on none, meet the lock in the data folder;
  // what it is told after they were refused is what the stores keep.
  ProgramWindows windows(display_);
  for (const Refusal& later : {
           Refusal{"on another session bus", {"DBUS_SESSION_BUS_ADDRESS=" + other->address()}, kRefusedUnanswered},
           Refusal{"without a session bus", {no_bus(root)}, kRefusedWithoutBus},
       }) {
    expect_refused(
        later, [&] { return !first.app->finished() && gtk_widget_get_mapped(window); }, windows.watching(run_until));
  }
  EXPECT_EQ(windows.most(), 1u) << "two programs ran at once";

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
