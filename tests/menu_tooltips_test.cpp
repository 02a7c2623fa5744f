// The web view's tooltips and the page's menus, on an X server of the test's own: the real pointer rests on a card
// until GTK shows the card's tooltip, a menu opens, and no tooltip may show over it while it is open.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "program/app_context.h"
#include "shell/window_app.h"
#include "support/private_display.h"
#include "support/temp_folder.h"
#include "support/window_driving.h"

namespace glimbra {
namespace {

using testing::click_view;
using testing::run_js;
using testing::run_until;

const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new testing::PrivateDisplay("1920x1080x24"));

// A card with its file name as tooltip, and the program's way with it: a right click opens a menu at the pointer, and
// the card drops its tooltip while the menu is open.
constexpr const char* kCards = R"(<!doctype html><html><head><style>
body { margin: 0; }
.card { position: absolute; left: 40px; top: 40px; width: 200px; height: 200px; background: #ccc; }
[role="menu"] { position: fixed; width: 160px; height: 240px; background: #fff; border: 1px solid #888; }
</style></head><body>
<div class="card" title="alpha.png"></div>
<script>
function openMenu(x, y) {
  for (const card of document.querySelectorAll(".card")) card.removeAttribute("title");
  const menu = document.createElement("div");
  menu.setAttribute("role", "menu");
  menu.style.left = x + "px";
  menu.style.top = y + "px";
  document.body.append(menu);
}
function closeMenu() {
  document.querySelector('[role="menu"]').remove();
  document.querySelector(".card").title = "alpha.png";
}
document.addEventListener("contextmenu", (event) => {
  event.preventDefault();
  openMenu(event.clientX, event.clientY);
});
</script></body></html>)";

// Where the pointer rests: on the card, where the menu opens, then on the card's edge beside the menu, in two moves
// as a hand comes to rest.
constexpr int kOnTheCard[] = {140, 140};
constexpr int kBesideTheMenu[] = {100, 200};
constexpr int kStillBesideTheMenu[] = {101, 201};

// Whether GTK shows a tooltip window now.
bool tooltip_shown() {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_TOOLTIP && gtk_widget_get_mapped(GTK_WIDGET(window))) {
      shown = true;
    }
  }
  g_list_free(windows);
  return shown;
}

class MenuTooltips : public ::testing::Test {
 protected:
  void SetUp() override {
    shell::Builder builder;
    builder.setup_hook([](AppHandle& app) -> std::optional<std::string> {
      app.window("main")->show();
      return std::nullopt;
    });
    builder.command_handler([](AppHandle&, const CommandRequest&) { return false; });
    std::string error;
    app_ = shell::WindowApp::build(context_, std::move(builder),
                                   {[](std::string_view) -> SchemeResponse {
                                      return {200, {{"Content-Type", "text/html"}}, kCards};
                                    },
                                    data_.path() / "data", data_.path() / "cache", false},
                                   error);
    ASSERT_TRUE(app_) << error;
    app_->ready(nullptr);
    ASSERT_TRUE(run_until([&] {
      GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view()));
      return window && gdk_window_is_viewable(window) &&
             run_js(view(), "return document.readyState + ' ' + typeof openMenu") == "complete function";
    }));
  }

  void TearDown() override {
    if (app_) app_->shut_down();
    app_.reset();
  }

  WebKitWebView* view() { return app_->web_view("main"); }

  // The real pointer, moved by the X server to a point of the view: the motion GTK's tooltips follow.
  void move_pointer(const int (&at)[2]) {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(view()));
    int x = 0, y = 0;
    gdk_window_get_root_coords(window, at[0], at[1], &x, &y);
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)),
                    gdk_display_get_default_screen(display), x, y);
  }

  bool menu_open() { return run_js(view(), "return document.querySelector('[role=\"menu\"]') !== null") == true; }

  AppContext context_ = build_app_context();
  testing::TempFolder data_;
  std::unique_ptr<shell::WindowApp> app_;
};

// A menu the page opens under a tooltip on screen, with no press or key that would make GTK hide it: WebKitGTK learns
// of the dropped title only at the next pointer move. Once the menu is closed the card's tooltip shows again where the
// pointer rests. GTK judges each move by the text and element area WebKit last heard of from the page, which may
// still be the menu's when the move comes; as a resting hand does, the pointer moves a pixel now and then, and the
// next move is judged afresh.
TEST_F(MenuTooltips, ATooltipOnScreenGoesWhenAMenuOpensAndComesBackAfter) {
  move_pointer(kOnTheCard);
  ASSERT_TRUE(run_until(tooltip_shown));
  run_js(view(), "openMenu(" + std::to_string(kOnTheCard[0]) + ", " + std::to_string(kOnTheCard[1]) + ")");
  ASSERT_TRUE(menu_open());
  EXPECT_TRUE(run_until([] { return !tooltip_shown(); })) << "the card's tooltip stayed over the menu";

  run_js(view(), "closeMenu()");
  ASSERT_FALSE(menu_open());
  // Well beyond GTK's half a second from a move to its tooltip, so a move never cuts short the wait it started.
  constexpr auto kRest = std::chrono::seconds(2);
  auto moved = std::chrono::steady_clock::now() - kRest;
  bool still = false;
  EXPECT_TRUE(run_until([&] {
    if (tooltip_shown()) return true;
    if (std::chrono::steady_clock::now() - moved >= kRest) {
      move_pointer(still ? kStillBesideTheMenu : kBesideTheMenu);
      still = !still;
      moved = std::chrono::steady_clock::now();
    }
    return false;
  })) << "no tooltip after the menu closed";
}

// The right click hides the tooltip, but the view still holds the title the pointer last moved over. While the page
// is busy (as it is drawing the menu and the inspector) the pointer comes to rest on the card beside the menu: GTK
// asks the view for a tooltip before the page has answered that move.
TEST_F(MenuTooltips, NoTooltipShowsOverAMenuWhileThePageIsBusy) {
  move_pointer(kOnTheCard);
  ASSERT_TRUE(run_until(tooltip_shown));
  click_view(view(), kOnTheCard[0], kOnTheCard[1], 3);
  ASSERT_TRUE(run_until([&] { return menu_open(); }));

  // Shared with the callback, which may come after a failed wait has returned.
  auto busy = std::make_shared<bool>(true);
  webkit_web_view_call_async_javascript_function(
      view(), "const end = Date.now() + 4000; while (Date.now() < end) {}", -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        const std::unique_ptr<std::shared_ptr<bool>> held(static_cast<std::shared_ptr<bool>*>(data));
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value) g_object_unref(value);
        **held = false;
      },
      new std::shared_ptr<bool>(busy));
  move_pointer(kBesideTheMenu);
  move_pointer(kStillBesideTheMenu);
  bool shown = false;
  ASSERT_TRUE(run_until([&] {
    shown = shown || tooltip_shown();
    return !*busy;
  }));
  EXPECT_FALSE(shown) << "a tooltip showed over the open menu";
  EXPECT_TRUE(menu_open());
}

}  // namespace
}  // namespace glimbra
