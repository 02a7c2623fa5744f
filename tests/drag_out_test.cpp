// Dragging files out of a window, for real: on an X server of the test's own, a pointer driven through XTest
// presses on one window, the drag of the files begins, the pointer carries it to another window that accepts
// file lists, and the button is let go there.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/drag_out.h"
#include "support/temp_folder.h"
#include "support/wait.h"

extern char** environ;

namespace glimbra {
namespace {

namespace fs = std::filesystem;

// An Xvfb of the suite's own, so no other test's windows or pointer moves come between.
class PrivateDisplay : public ::testing::Environment {
 public:
  void SetUp() override {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const std::string fd = std::to_string(ready[1]);
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr};
    ASSERT_EQ(::posix_spawnp(&server_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    ::close(ready[1]);
    std::string number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr));
  }
  void TearDown() override {
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }

 private:
  pid_t server_ = -1;
};

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new PrivateDisplay);

// Runs the main loop until `done` holds; false when the tests' patience runs out first.
bool pump_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + testing::kPatience;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

GtkWidget* window_at(int x, int y) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
  gtk_window_move(GTK_WINDOW(window), x, y);
  gtk_widget_show_all(window);
  return window;
}

bool placed(GtkWidget* window) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  return gdk != nullptr && gdk_window_is_viewable(gdk);
}

bool button_down(GtkWidget* window) {
  GdkModifierType state{};
  gdk_window_get_device_position(gtk_widget_get_window(window),
                                 gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())), nullptr,
                                 nullptr, &state);
  return (state & GDK_BUTTON1_MASK) != 0;
}

struct Received {
  std::vector<std::string> uris;
  GdkDragAction action = GdkDragAction(0);
  bool entered = false;
};

class DragOutWindow : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    source = window_at(0, 0);
    // The widget inside the source that takes the press, as the web view does in the program.
    pressed = gtk_event_box_new();
    gtk_widget_add_events(pressed, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK);
    gtk_container_add(GTK_CONTAINER(source), pressed);
    gtk_widget_show(pressed);
    g_signal_connect(pressed, "button-release-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEventButton* event, gpointer data) -> gboolean {
                       static_cast<std::vector<guint>*>(data)->push_back(event->button);
                       return FALSE;
                     }),
                     &releases);
    target = window_at(400, 0);
    gtk_drag_dest_set(target, GTK_DEST_DEFAULT_ALL, nullptr, 0, GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    gtk_drag_dest_add_uri_targets(target);
    g_signal_connect(target, "drag-motion",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gint, gint, guint, gpointer data) -> gboolean {
                       static_cast<Received*>(data)->entered = true;
                       return FALSE;
                     }),
                     &received);
    g_signal_connect(target, "drag-data-received",
                     G_CALLBACK(+[](GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                                    guint, gpointer user) {
                       auto* got = static_cast<Received*>(user);
                       gchar** uris = gtk_selection_data_get_uris(data);
                       for (gchar** uri = uris; uri && *uri; ++uri) got->uris.emplace_back(*uri);
                       g_strfreev(uris);
                       got->action = gdk_drag_context_get_selected_action(context);
                     }),
                     &received);
    ASSERT_TRUE(pump_until([&] { return placed(source) && placed(target); }));
    move_pointer(100, 100);
  }
  void TearDown() override {
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    gtk_widget_destroy(source);
    gtk_widget_destroy(target);
    pump_until([] { return !g_main_context_pending(nullptr); });
    TempFolderTest::TearDown();
  }
  void move_pointer(int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XFlush(display);
  }

  Display* display = nullptr;
  GtkWidget* source = nullptr;
  GtkWidget* pressed = nullptr;
  GtkWidget* target = nullptr;
  std::vector<guint> releases;
  Received received;
};

TEST_F(DragOutWindow, NothingBeginsOnceTheButtonIsUp) {
  std::optional<DragOutResult> outcome;
  shell::drag_files_out_of(source, pressed, {root / "a.png"},
                           [&](DragOutResult result) { outcome = std::move(result); });
  ASSERT_TRUE(outcome.has_value());
  EXPECT_TRUE(outcome->button_released);
  EXPECT_FALSE(outcome->error.has_value());
  EXPECT_TRUE(releases.empty());
}

// The drag takes the pointer from the widget that saw the press; without the release handed to it afterwards, the
// program's web view took the next press for a move with the button still held, and the click was lost.
TEST_F(DragOutWindow, TheFilesAreDroppedOnAnotherWindowAsACopyAndThePressedWidgetSeesTheRelease) {
  testing::write_file(root / "a.png", "capture");
  testing::write_file(root / "b c#.png", "capture");
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XFlush(display);
  ASSERT_TRUE(pump_until([&] { return button_down(source); }));

  std::optional<DragOutResult> outcome;
  shell::drag_files_out_of(source, pressed, {root / "a.png", root / "b c#.png"},
                           [&](DragOutResult result) { outcome = std::move(result); });
  ASSERT_FALSE(outcome.has_value()) << "the drag ended before the pointer moved";

  // The pointer carries the drag over, in steps, until the other window sees it.
  for (int x = 110; x <= 500 && !received.entered; x += 10) {
    move_pointer(x, 100);
    pump_until([] { return !g_main_context_pending(nullptr); });
  }
  ASSERT_TRUE(pump_until([&] {
    move_pointer(500, 100 + (received.entered ? 0 : 1));
    return received.entered;
  })) << "the drag never reached the other window";
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
  ASSERT_TRUE(pump_until([&] { return outcome.has_value() && !received.uris.empty(); }));

  EXPECT_FALSE(outcome->button_released);
  EXPECT_FALSE(outcome->error.has_value());
  EXPECT_EQ(received.uris, (std::vector<std::string>{"file://" + root.string() + "/a.png",
                                                     "file://" + root.string() + "/b%20c%23.png"}));
  EXPECT_EQ(received.action, GDK_ACTION_COPY);
  EXPECT_EQ(releases, std::vector<guint>{1});
  // A copy: the files stay where they are.
  EXPECT_TRUE(fs::exists(root / "a.png"));
  EXPECT_TRUE(fs::exists(root / "b c#.png"));
}

}  // namespace
}  // namespace glimbra
