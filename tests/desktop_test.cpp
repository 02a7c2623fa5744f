// The program on the desktop: its window's name and icon as docks and switchers see them, the "System" theme
// following the desktop's dark style through a stand-in portal on a private session bus, GTK's own dialogs
// speaking the language the user chose in the page, the startup id the file manager gets, the focus ring where the
// web view's own rule draws none, and Shift+Tab as a keyboard types it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/app_fixture.h"
// X11's headers define None and Status, names that gtest's headers and the program's state use, so they come after
// them.
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libintl.h>
#include <locale.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/color_scheme.h"
#include "platform/message_language.h"
#include "platform/opener.h"
#include "platform/os_error.h"
#include "program/app_context.h"
#include "shell/run.h"
#include "shell/web_files.h"
#include "shell/window_app.h"
#include "support/capture_fixtures.h"
#include "support/private_display.h"
#include "support/program_folders.h"
#include "support/session_bus.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "support/window_driving.h"

// GTK's file chooser grows GLib's quark table, which then drops its first block, allocated while GLib loads, by
// design (tests/lsan.supp). GLib keeps no frame pointers, so only the slow unwinder sees that the block came from
// there.
// The name is the leak sanitizer's own hook, read by its runtime.
extern "C" const char* __lsan_default_options() {  // NOLINT(bugprone-reserved-identifier)
  return "fast_unwind_on_malloc=0";
}

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using platform::ColorScheme;
using testing::click_through_x;
using testing::click_view;
using testing::focus_window;
using testing::press_key;
using testing::press_keys_through_x;
using testing::run_js;
using testing::run_until;

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";

std::string portal_xml(bool with_read_one) {
  const std::string read =
      R"(<arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>)";
  return std::string(R"(<node><interface name="org.freedesktop.portal.Settings">)") +
         (with_read_one ? R"(<method name="ReadOne">)" + read + "</method>" : "") + R"(<method name="Read">)" + read +
         R"(</method><signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>)" +
         "</interface></node>";
}

// The private bus, made before anything in the process connects to a session bus. Settings live in memory, so
// the tests can set GNOME's colour scheme. An application for folders, as a desktop has its file manager, is
// installed where GIO looks first, before GIO first looks.
class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ::setenv("GSETTINGS_BACKEND", "memory", 1);
    // GTK's accessibility bridge asks the private bus for an accessibility bus it does not have, and when the answer
    // comes late, as on a loaded machine, leaves behind what it had set up.
    ::setenv("NO_AT_BRIDGE", "1", 1);
    bus = std::make_unique<testing::PrivateSessionBus>();
    applications = std::make_unique<testing::TempFolder>();
    fs::create_directories(applications->path() / "applications");
    testing::write_file(applications->path() / "applications/folders.desktop",
                        "[Desktop Entry]\nType=Application\nName=Folders\nExec=true %U\nMimeType=inode/directory;\n");
    // The index of the folder's types that a desktop's packages keep (update-desktop-database), which GIO reads.
    testing::write_file(applications->path() / "applications/mimeinfo.cache",
                        "[MIME Cache]\ninode/directory=folders.desktop;\n");
    const char* system = std::getenv("XDG_DATA_DIRS");
    const std::string rest = system && *system ? system : "/usr/local/share:/usr/share";
    ::setenv("XDG_DATA_DIRS", (applications->path().string() + ":" + rest).c_str(), 1);
  }
  void TearDown() override {
    bus.reset();
    applications.reset();
  }
  static inline std::unique_ptr<testing::PrivateSessionBus> bus;
  static inline std::unique_ptr<testing::TempFolder> applications;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);
// The windows' checks type and click through the X server, so the suite has one of its own, made once the private bus
// is there.
const auto* const kDisplay = ::testing::AddGlobalTestEnvironment(new testing::PrivateDisplay("1920x1080x24"));

// The desktop portal's settings, answering only the colour scheme; `older` offers only the first version's Read,
// which wraps the value in one more variant.
class StandInPortal {
 public:
  explicit StandInPortal(uint32_t value, bool older = false) : value_(value) {
    service_ = std::make_unique<testing::BusService>(
        DesktopEnvironment::bus->address(), kPortalName, kPortalPath, portal_xml(!older),
        [this](const std::string& method, GVariant*) -> GVariant* {
          GVariant* value = g_variant_new_uint32(value_.load());
          return g_variant_new("(v)", method == "Read" ? g_variant_new_variant(value) : value);
        });
    EXPECT_TRUE(service_->ready());
  }
  void set(uint32_t value) {
    value_ = value;
    announce("org.freedesktop.appearance", "color-scheme", value);
  }
  void announce(const char* name_space, const char* key, uint32_t value) {
    service_->emit(kSettings, "SettingChanged", g_variant_new("(ssv)", name_space, key, g_variant_new_uint32(value)));
  }

 private:
  std::atomic<uint32_t> value_;
  std::unique_ptr<testing::BusService> service_;
};

void set_gnome_color_scheme(const char* nick) {
  GSettings* settings = g_settings_new("org.gnome.desktop.interface");
  g_settings_set_string(settings, "color-scheme", nick);
  g_settings_sync();
  g_object_unref(settings);
}

bool iterate_until(const std::function<bool()>& done) {
  return testing::wait_until([&] {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return done();
  });
}

TEST(ColorSchemeWatch, TakesThePortalsValueAtStartAndFollowsItsSignal) {
  set_gnome_color_scheme("prefer-light");
  for (bool older : {false, true}) {
    SCOPED_TRACE(older ? "older portal" : "portal");
    StandInPortal portal(1, older);
    int changes = 0;
    platform::ColorSchemeWatch watch([&] { ++changes; });
    EXPECT_EQ(watch.preference(), ColorScheme::dark);
    portal.set(2);
    ASSERT_TRUE(iterate_until([&] { return changes == 1; }));
    EXPECT_EQ(watch.preference(), ColorScheme::light);
    // Another setting, and the same value again, change nothing; "no preference" is the portal's answer too,
    // not a reason to ask GNOME's settings.
    portal.announce("org.freedesktop.appearance", "accent-color", 1);
    portal.set(2);
    portal.set(0);
    ASSERT_TRUE(iterate_until([&] { return changes == 2; }));
    EXPECT_EQ(watch.preference(), ColorScheme::no_preference);
  }
  set_gnome_color_scheme("default");
}

TEST(ColorSchemeWatch, WithoutAPortalFollowsGnomeSettingsAndWithoutABusAsksNothing) {
  set_gnome_color_scheme("prefer-dark");
  {
    int changes = 0;
    platform::ColorSchemeWatch watch([&] { ++changes; });
    EXPECT_EQ(watch.preference(), ColorScheme::dark);
    set_gnome_color_scheme("prefer-light");
    ASSERT_TRUE(iterate_until([&] { return changes == 1; }));
    EXPECT_EQ(watch.preference(), ColorScheme::light);
  }
  {
    testing::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    testing::ScopedEnv no_runtime("XDG_RUNTIME_DIR", std::nullopt);
    platform::ColorSchemeWatch watch(nullptr);
    EXPECT_EQ(watch.preference(), ColorScheme::no_preference);
  }
  set_gnome_color_scheme("default");
}

// A window of the program showing `page_source`, with a set-up that only shows it.
class DesktopWindow : public ::testing::Test {
 protected:
  void start(shell::PageSource page_source) {
    shell::Builder builder;
    builder.service(shell::Service::dialog);
    builder.setup_hook([](AppHandle& app) -> std::optional<std::string> {
      app.window("main")->show();
      return std::nullopt;
    });
    builder.command_handler([](AppHandle&, const CommandRequest&) { return false; });
    std::string error;
    app_ =
        shell::WindowApp::build(context_, std::move(builder),
                                {std::move(page_source), data_.path() / "data", data_.path() / "cache", false}, error);
    ASSERT_TRUE(app_) << error;
    app_->ready(nullptr);
    ASSERT_TRUE(run_until([&] {
      return run_js(view(), "return location.origin + ' ' + document.readyState") == "app://localhost complete";
    }));
  }

  void start_with_the_program_page() {
    const std::string policy = shell::page_policy(context_.policy);
    start([policy](std::string_view path) { return shell::serve_web_file(shell::embedded_web_files(), path, policy); });
    ASSERT_TRUE(run_until(
        [&] { return run_js(view(), "return document.getElementById('root').childElementCount > 0") == true; }));
  }

  void start_with_a_blank_page() {
    start([](std::string_view) -> SchemeResponse {
      return {200, {{"Content-Type", "text/html"}}, "<!doctype html><html><body></body></html>"};
    });
  }

  // The program itself: its own back end behind the page, over a home and XDG folders of the test's own, on a
  // Glimbra folder of these captures (by default one, of a selected area) whose set-up is done; returns once the grid
  // shows them.
  void start_the_program(const std::map<std::string, std::string>& captures = {
                             {"Capture.png", testing::png_file(64, 48)}}) {
    const fs::path user = data_.path() / "user";
    for (const auto& [name, value] : testing::fresh_folders(user)) {
      fs::create_directories(*value);
      environment_.push_back(std::make_unique<testing::ScopedEnv>(name.c_str(), value));
    }
    const fs::path folder = user / "home/Glimbra";
    fs::create_directories(folder);
    for (const auto& [name, bytes] : captures) testing::write_file(folder / name, bytes);
    const fs::path settings = user / "config/com.glimapp.GlimbraPro/settings.json";
    fs::create_directories(settings.parent_path());
    testing::write_file(
        settings,
        Json{{"productOnboardingSeen", true}, {"folderSetupCompleted", true}, {"glimbraFolder", folder.string()}}
            .dump());
    program_ = std::make_shared<Program>();
    std::string error;
    app_ = shell::WindowApp::build(context_, shell::program_builder(program_, false), shell::window_options(context_),
                                   error);
    ASSERT_TRUE(app_) << error;
    app_->ready(shell::run_events(program_));
    ASSERT_TRUE(run_until(
        [&] { return run_js(view(), "return document.querySelectorAll('.capture-card').length") == captures.size(); }));
  }

  void TearDown() override {
    if (program_ && program_->state) testing::close_libraries(*program_->state);
    if (app_) app_->shut_down();
    app_.reset();
    program_.reset();
    environment_.clear();
  }

  WebKitWebView* view() { return app_->web_view("main"); }
  GtkWindow* gtk_window() { return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view()))); }

  // A key of the launcher's [Desktop Entry] group.
  static std::string launcher_value(const char* key) {
    GKeyFile* file = g_key_file_new();
    EXPECT_TRUE(g_key_file_load_from_file(file, GLIMBRA_SOURCE_DIR "/desktop/com.glimapp.GlimbraPro.desktop",
                                          G_KEY_FILE_NONE, nullptr));
    gchar* value = g_key_file_get_string(file, "Desktop Entry", key, nullptr);
    std::string text = value ? value : "";
    g_free(value);
    g_key_file_free(file);
    return text;
  }

  AppContext context_ = build_app_context();
  testing::TempFolder data_;
  std::vector<std::unique_ptr<testing::ScopedEnv>> environment_;
  std::shared_ptr<Program> program_;
  std::unique_ptr<shell::WindowApp> app_;
};

TEST_F(DesktopWindow, CarriesTheLaunchersIconAndWindowClass) {
  start_with_a_blank_page();
  const std::string icon = launcher_value("Icon");
  ASSERT_FALSE(icon.empty());
  EXPECT_STREQ(gtk_window_get_icon_name(gtk_window()), icon.c_str());
  EXPECT_STREQ(gtk_window_get_default_icon_name(), icon.c_str());
  // The build keeps the icons beside its executables, as the self-contained folder does.
  EXPECT_TRUE(gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), icon.c_str()));

  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(gtk_window()));
  ASSERT_TRUE(window && GDK_IS_X11_WINDOW(window));
  XClassHint hint{};
  ASSERT_NE(XGetClassHint(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), &hint), 0);
  const std::string instance = hint.res_name ? hint.res_name : "";
  const std::string window_class = hint.res_class ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(window_class, launcher_value("StartupWMClass"));
  EXPECT_EQ(instance, launcher_value("StartupWMClass"));
}

TEST_F(DesktopWindow, SystemThemeFollowsTheDesktopsColorSchemeInTheWindowAndThePage) {
  // What a desktop without a dark style has, whatever windows of earlier tests left.
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita", "gtk-application-prefer-dark-theme", FALSE,
               nullptr);
  StandInPortal portal(1);
  start_with_the_program_page();
  // The page's choice "System", taken at the next start of the page.
  run_js(view(), "localStorage.setItem('appearancePreference', 'system'); window.__before = 1; location.reload()");
  ASSERT_TRUE(run_until([&] {
    return run_js(view(),
                  "return window.__before === undefined && "
                  "document.getElementById('root').childElementCount > 0") == true;
  }));

  const auto follows = [&](Theme theme, const std::string& step) {
    SCOPED_TRACE(step);
    const std::string name = theme == Theme::light ? "light" : "dark";
    EXPECT_TRUE(run_until([&] { return run_js(view(), "return document.documentElement.dataset.theme") == name; }));
    // The page colours the window's background for the theme it shows.
    const double red = theme == Theme::light ? 1.0 : 0x24 / 255.0;
    EXPECT_TRUE(run_until([&] {
      GdkRGBA background;
      webkit_web_view_get_background_color(view(), &background);
      return std::abs(background.red - red) < 0.002;
    }));
    EXPECT_EQ(app_->window("main")->theme(), theme);
    gboolean prefers_dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefers_dark, nullptr);
    EXPECT_EQ(bool(prefers_dark), theme == Theme::dark);
  };
  follows(Theme::dark, "1: dark, read at start");
  portal.set(0);
  follows(Theme::light, "0: no preference, so the GTK theme's name decides");
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita-dark", nullptr);
  follows(Theme::dark, "0 with a dark GTK theme");
  portal.set(2);
  follows(Theme::light, "2: light, over the dark GTK theme");
  portal.set(1);
  follows(Theme::dark, "1 again");
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita", nullptr);
}

// The file manager is asked to show a capture from a command's thread, and gets a startup id made on the main
// loop for the desktop's application for folders, which lets its window take the focus.
TEST_F(DesktopWindow, TheFileManagerGetsAStartupIdOfThisDesktop) {
  start_with_a_blank_page();
  std::mutex mutex;
  std::vector<std::string> startup_ids;
  testing::BusService manager(
      DesktopEnvironment::bus->address(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      R"(<node><interface name="org.freedesktop.FileManager1"><method name="ShowItems">)"
      R"(<arg type="as" direction="in"/><arg type="s" direction="in"/></method></interface></node>)",
      [&](const std::string&, GVariant* parameters) -> GVariant* {
        const gchar* startup_id = nullptr;
        g_variant_get_child(parameters, 1, "&s", &startup_id);
        std::lock_guard lock(mutex);
        startup_ids.emplace_back(startup_id);
        return nullptr;
      });
  ASSERT_TRUE(manager.ready());
  std::atomic<bool> done{false};
  std::optional<std::string> error;
  std::thread command([&] {
    error = platform::reveal_item(data_.path());
    done = true;
  });
  ASSERT_TRUE(run_until([&] { return done.load(); }));
  command.join();
  EXPECT_EQ(error, std::nullopt);
  std::lock_guard lock(mutex);
  ASSERT_EQ(startup_ids.size(), 1u);
  EXPECT_NE(startup_ids[0], "");
  // X11's startup ids end with the time of the user's last action, which the window manager weighs.
  if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) {
    EXPECT_THAT(startup_ids[0], ::testing::MatchesRegex(".+_TIME[0-9]+"));
  }
}

// The folder chooser the page opens, once it is on screen.
GtkDialog* open_file_chooser() {
  GtkDialog* found = nullptr;
  run_until([&] {
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data))) {
        found = GTK_DIALOG(item->data);
      }
    }
    g_list_free(windows);
    return found != nullptr;
  });
  return found;
}

TEST_F(DesktopWindow, TheFolderChooserSpeaksTheLanguageThePageAsksFor) {
  start_with_a_blank_page();
  const std::string system_cancel = g_dgettext("gtk30", "_Cancel");
  struct Case {
    Json args;
    std::string cancel;
  };
  for (const Case& one : {Case{{{"directory", true}, {"language", "de"}}, "_Abbrechen"},
                          Case{{{"directory", true}, {"language", "pt-BR"}}, "_Cancelar"},
                          Case{{{"directory", true}, {"language", "de:../../evil"}}, system_cancel},
                          Case{{{"directory", true}}, system_cancel}}) {
    SCOPED_TRACE(one.args.dump());
    run_js(view(),
           "window.__picked = undefined; window.webkit.messageHandlers.ipc.postMessage({cmd: "
           "'plugin:dialog|open', args: " +
               one.args.dump() + "}).then((reply) => { window.__picked = reply; })");
    GtkDialog* chooser = open_file_chooser();
    ASSERT_TRUE(chooser) << run_js(view(), "return window.__picked").dump();
    GtkWidget* cancel = gtk_dialog_get_widget_for_response(chooser, GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(cancel && GTK_IS_BUTTON(cancel));
    EXPECT_EQ(std::string(gtk_button_get_label(GTK_BUTTON(cancel))), one.cancel);
    gtk_dialog_response(chooser, GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(run_until([&] { return run_js(view(), "return window.__picked !== undefined") == true; }));
    EXPECT_EQ(Json::parse(run_js(view(), "return window.__picked").get<std::string>()),
              (Json{{"ok", true}, {"value", nullptr}}));
  }
}

// Once the chooser speaks German, so does the C library for the whole process; the reasons the page is sent stay
// in the English it knows.
TEST_F(DesktopWindow, TheSystemsReasonsStayEnglishWhateverLanguageTheDialogsSpeak) {
  start_with_a_blank_page();
  platform::use_message_language("de");
  // The process's own text is German where the system has the C library's German.
  const std::string process_text = std::strerror(ENOSPC);
  const bool has_german = std::string(::dgettext("libc", "No space left on device")) != "No space left on device";
  EXPECT_EQ(platform::os_error_text(ENOSPC), "No space left on device");
  EXPECT_EQ(platform::os_error_text(std::error_code(EACCES, std::system_category())), "Permission denied");
  platform::use_message_language("");
  if (has_german) EXPECT_NE(process_text, "No space left on device");
}

TEST_F(DesktopWindow, TabGoesRoundADialogsControlsWithItsRingShown) {
  start_with_the_program_page();
  focus_window(view());
  // The update offer is a dialog over any screen; this window's back end answers no command, so the page shows
  // the settings-unavailable screen under it. The page hears events only once its listener is in place, which may
  // be after its first paint, so the offer is announced again until it shows.
  const Json offer{{"enabled", true},    {"available", true},   {"notes", nullptr},
                   {"current", "1.0.1"}, {"installing", false}, {"version", "1.1.0"}};
  const std::string focused =
      "const e = document.activeElement; return e && e !== document.body ? [e.tagName, e.textContent, "
      "e.matches(':focus-visible')] : null";
  ASSERT_TRUE(run_until([&] {
    const Json now = run_js(view(), focused);
    if (now.is_array() && now[1] == "Remind Me Later") return true;
    app_->emit("update-available", offer);
    return false;
  })) << run_js(view(), focused).dump();
  struct Step {
    const char* what;
    guint keyval;
    guint state;
    const char* button;
  };
  for (const Step& step :
       {Step{"Tab", GDK_KEY_Tab, 0, "Update Now"}, Step{"Tab past the last", GDK_KEY_Tab, 0, "Remind Me Later"},
        Step{"Shift+Tab before the first", GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, "Update Now"},
        Step{"Shift+Tab", GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK, "Remind Me Later"}}) {
    SCOPED_TRACE(step.what);
    press_key(GTK_WIDGET(view()), step.keyval, step.state);
    // The key travels to the web process and back; what it did shows once the page has handled it.
    const Json expected{"BUTTON", step.button, true};
    EXPECT_TRUE(run_until([&] { return run_js(view(), focused) == expected; })) << run_js(view(), focused).dump();
  }
}

// The web view counts focus as visible when Tab moved it, but a script's focus only while no click moved the focus
// last: once a click has put it on a capture, Ctrl+, and Escape would move it with no ring. The page marks the focus
// a key brought itself, so the theme choice that Ctrl+, focuses and the grid that Escape gives the focus back to show
// their rings. After a pointer press the focus shows none, as after any click.
TEST_F(DesktopWindow, FocusThePageMovesForAKeyDrawsItsRingAndForAPointerPressNone) {
  start_the_program();
  focus_window(view());
  GtkWidget* widget = GTK_WIDGET(view());
  const std::string focused =
      "const e = document.activeElement; if (!e || e === document.body) return null; const s = getComputedStyle(e); "
      "return [e.classList[0], s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2]";
  const auto click_on = [&](const std::string& selector) {
    const Json at = run_js(view(), "const r = document.querySelector(" + Json(selector).dump() +
                                       ").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]");
    ASSERT_TRUE(at.is_array()) << selector << ": " << at.dump();
    click_view(view(), at[0].get<double>(), at[1].get<double>(), 1);
  };
  const auto ctrl_comma = [&] { press_key(widget, GDK_KEY_comma, GDK_CONTROL_MASK); };
  struct Step {
    const char* what;
    std::function<void()> act;
    Json expected;
  };
  for (const Step& step : {
           Step{"a sidebar row clicked", [&] { click_on("[data-sidebar-row]"); }, {"sidebar-row", false}},
           Step{"a capture clicked", [&] { click_on(".capture-card"); }, {"capture-grid", false}},
           Step{"Ctrl+,", ctrl_comma, {"segmented__option", true}},
           Step{"Escape", [&] { press_key(widget, GDK_KEY_Escape); }, {"capture-grid", true}},
           Step{"Ctrl+, again", ctrl_comma, {"segmented__option", true}},
           Step{"the close button clicked",
                [&] { click_on(".settings-page .section-action button"); },
                {"capture-grid", false}},
       }) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_TRUE(run_until([&] { return run_js(view(), focused) == step.expected; })) << run_js(view(), focused).dump();
  }
}

// Shift+Tab as a user's keyboard sends it, typed through the X server: the key value ISO_Left_Tab, which WebKitGTK
// names "Unidentified". On the page's first control it goes round to the last, never onto the body. Right after a click
// on a sidebar row's title, where the web view would step back from the title to the row that holds it and so not move
// at all, it moves to the control before the row. Every landing shows its ring.
TEST_F(DesktopWindow, ShiftTabFromTheKeyboardStepsOneBackAndGoesRound) {
  start_the_program();
  focus_window(view());
  GtkWidget* widget = GTK_WIDGET(view());
  // The focused control's name, and whether the style sheets draw its ring (a separator's is a line of its own).
  const std::string focused =
      "const e = document.activeElement; if (!e || e === document.body) return null; "
      "return [e.querySelector('.sidebar-row-title')?.textContent ?? e.getAttribute('aria-label'), "
      "e.matches(':focus-visible, [data-keyboard-focus]')]";
  const auto shift_tab = [&] { press_keys_through_x(widget, {XK_Shift_L, XK_Tab}); };
  const auto click_row_title = [&](const std::string& title) {
    const std::string rect =
        "[...document.querySelectorAll('.sidebar-row-title')].find((e) => e.textContent === " + Json(title).dump() +
        ").getBoundingClientRect()";
    const Json at = run_js(view(), "const t = " + rect + "; return [t.x + t.width / 2, t.y + t.height / 2]");
    ASSERT_TRUE(at.is_array()) << title << ": " << at.dump();
    click_through_x(view(), at[0].get<double>(), at[1].get<double>());
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    Json expected;
  };
  run_js(view(), "document.querySelector('.sidebar [aria-label=\"Settings\"]').focus()");
  ASSERT_EQ(run_js(view(), focused)[0], "Settings");
  for (const Step& step : {
           Step{"Shift+Tab on the first control", shift_tab, {"Resize inspector", true}},
           Step{"Tab past the last", [&] { press_keys_through_x(widget, {XK_Tab}); }, {"Settings", true}},
           Step{"All Captures clicked", [&] { click_row_title("All Captures"); }, {"All Captures", false}},
           Step{"Shift+Tab after the click", shift_tab, {"Settings", true}},
           Step{"Screenshots clicked", [&] { click_row_title("Screenshots"); }, {"Screenshots", false}},
           Step{"Shift+Tab after that click", shift_tab, {"Favorites", true}},
           Step{"Shift+Tab again", shift_tab, {"Recents", true}},
       }) {
    SCOPED_TRACE(step.what);
    step.act();
    EXPECT_TRUE(run_until([&] { return run_js(view(), focused) == step.expected; })) << run_js(view(), focused).dump();
  }
}

// A list's popup on screen: a window of the web view's own that pops up over the page, other than a tooltip.
bool list_popup_shown() {
  bool shown = false;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_POPUP &&
        gtk_window_get_type_hint(window) != GDK_WINDOW_TYPE_HINT_TOOLTIP && gtk_widget_get_mapped(GTK_WIDGET(window))) {
      shown = true;
    }
  }
  g_list_free(windows);
  return shown;
}

// Escape on Settings' language list closes Settings while the list is closed. While the list's popup is open, Escape is
// the popup's: it closes the popup, the page never hears it, and Settings stays.
TEST_F(DesktopWindow, EscapeOnTheLanguageListClosesSettingsUnlessItsPopupIsOpen) {
  start_the_program();
  focus_window(view());
  GtkWidget* widget = GTK_WIDGET(view());
  const auto settings_shown = [&] {
    return run_js(view(), "return document.querySelector('.settings-page') !== null") == true;
  };
  press_keys_through_x(widget, {XK_Control_L, XK_comma});
  ASSERT_TRUE(run_until(settings_shown));
  run_js(view(),
         "window.__escapes = 0; addEventListener('keydown', (e) => { if (e.key === 'Escape') __escapes++; }, "
         "true); document.querySelector('.settings-page select').focus()");
  press_keys_through_x(widget, {XK_space});
  ASSERT_TRUE(run_until(list_popup_shown));
  press_keys_through_x(widget, {XK_Escape});
  ASSERT_TRUE(run_until([] { return !list_popup_shown(); }));
  EXPECT_EQ(run_js(view(), "return [__escapes, document.activeElement.tagName]"), (Json{0, "SELECT"}));
  EXPECT_TRUE(settings_shown());
  press_keys_through_x(widget, {XK_Escape});
  EXPECT_TRUE(run_until([&] { return !settings_shown(); }));
}

// The inspector's list of capture types shows each of its choices whole at the inspector's default width, in every
// language, with the automatic choice naming each kind the program may infer: the window's WebKitGTK cuts a list's text
// short with no ellipsis, and keeps more room beside it for its arrow than a browser's check would. A choice fits
// when a list holding only it, at its own width, is no wider than the inspector's.
TEST_F(DesktopWindow, TheInspectorsTypeListShowsEveryChoiceWholeInEveryLanguage) {
  start_the_program({{"Area.png", testing::png_file(64, 48)},
                     {"Desktop.png", testing::png_file(1440, 900)},
                     {"Phone.png", testing::png_file(390, 844)},
                     {"Document.pdf", testing::pdf_file({{612, 792, 0}})}});
  // The smallest window; the inspector keeps its default width in any.
  gtk_window_resize(gtk_window(), 1000, 640);
  ASSERT_TRUE(run_until([&] { return run_js(view(), "return [innerWidth, innerHeight]") == Json{1000, 640}; }));
  const std::string cut_choices = R"(
    const list = document.querySelector('.inspector-select');
    const alone = list.cloneNode(false);
    alone.removeAttribute('id');
    Object.assign(alone.style, { width: 'auto', minWidth: '0', maxWidth: 'none', position: 'absolute' });
    list.after(alone);
    const room = list.getBoundingClientRect().width;
    const cut = [];
    for (const option of list.options) {
      if (option.disabled) continue;
      alone.replaceChildren(new Option(option.textContent));
      const needed = alone.getBoundingClientRect().width;
      if (needed > room + 0.5) cut.push(`${option.textContent} (${Math.ceil(needed)} px in ${Math.floor(room)} px)`);
    }
    alone.remove();
    return cut;)";
  for (const char* language : {"en", "es", "zh-CN", "ko", "ja", "de", "fr", "pt-BR", "it"}) {
    run_js(view(), "Object.defineProperty(navigator, 'languages', { get: () => [" + Json(language).dump() +
                       "], configurable: true }); dispatchEvent(new Event('languagechange'))");
    // The page below the language is built anew, the library with it; the kinds are known once the scan is over.
    ASSERT_TRUE(run_until([&] {
      return run_js(view(),
                    "return [document.documentElement.lang, document.querySelectorAll('.capture-card').length, "
                    "document.querySelector('.storage-icon') !== null]") == Json{language, 4, true};
    }));
    for (const char* capture : {"Area", "Desktop", "Phone", "Document"}) {
      SCOPED_TRACE(std::string(language) + ", " + capture);
      // Chosen by a press sent to its card in the page: the grid lays itself out anew as a language's fonts come, so
      // a point on the screen may by then be another card's.
      run_js(view(),
             "const card = [...document.querySelectorAll('.capture-card')].find((c) => "
             "c.querySelector('.capture-card-title').textContent === " +
                 Json(capture).dump() +
                 "); for (const type of ['pointerdown', 'pointerup']) card.dispatchEvent(new PointerEvent(type, "
                 "{ bubbles: true, button: 0 }))");
      ASSERT_TRUE(run_until(
          [&] { return run_js(view(), "return document.querySelector('.inspector-title')?.textContent") == capture; }));
      EXPECT_EQ(run_js(view(), cut_choices), Json::array());
    }
  }
}

// GTK's message about a folder it cannot open runs a main loop of its own until it is answered: this answers it
// from within that loop, keeping its text.
struct GtkMessageAnswerer {
  explicit GtkMessageAnswerer(GtkWindow* over) : over(over) {
    source = g_timeout_add(
        20,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<GtkMessageAnswerer*>(data);
          GList* windows = gtk_window_list_toplevels();
          for (GList* item = windows; item; item = item->next) {
            if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)) &&
                gtk_window_get_transient_for(GTK_WINDOW(item->data)) == self->over) {
              gchar* text = nullptr;
              g_object_get(item->data, "text", &text, nullptr);
              self->text = text ? text : "";
              g_free(text);
              gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_OK);
            }
          }
          g_list_free(windows);
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  ~GtkMessageAnswerer() { g_source_remove(source); }
  GtkWindow* over;
  guint source = 0;
  std::optional<std::string> text;
};

// As in GTK's own applications: Ctrl+L, a path and Return choose that folder, whether the chooser opened on Recent
// (no start folder) or in a folder; a folder that cannot be opened chooses nothing and GTK says why.
TEST_F(DesktopWindow, TheFolderChooserTakesATypedPathOnReturn) {
  const fs::path start = data_.path() / "Start";
  const fs::path wanted = data_.path() / "Screenshots";
  fs::create_directories(start);
  fs::create_directories(wanted);
  start_with_a_blank_page();
  struct Case {
    const char* what;
    std::optional<fs::path> start;
    std::string typed;
    std::optional<fs::path> chosen;  // none: nothing is chosen and GTK shows its error
  };
  for (const Case& one : {
           Case{"a folder, from Recent", std::nullopt, wanted.string(), wanted},
           Case{"a folder with a closing slash", std::nullopt, wanted.string() + "/", wanted},
           Case{"a folder, from another folder", start, wanted.string(), wanted},
           Case{"a folder under one that is missing", start, (data_.path() / "Gone" / "Screenshots").string(),
                std::nullopt},
           Case{"nothing, so the folder it shows", start, "", start},
       }) {
    SCOPED_TRACE(one.what);
    Json args{{"directory", true}};
    if (one.start) args["defaultPath"] = one.start->string();
    run_js(view(),
           "window.__picked = undefined; window.webkit.messageHandlers.ipc.postMessage({cmd: 'plugin:dialog|open', "
           "args: " +
               args.dump() + "}).then((reply) => { window.__picked = reply; })");
    GtkDialog* chooser = open_file_chooser();
    ASSERT_TRUE(chooser);
    GtkWidget* window = GTK_WIDGET(chooser);
    ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(window); }));
    press_key(window, GDK_KEY_l, GDK_CONTROL_MASK);
    ASSERT_TRUE(run_until([&] {
      GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
      return focus && GTK_IS_ENTRY(focus) && gtk_widget_get_mapped(focus);
    }));
    GtkEntry* entry = GTK_ENTRY(gtk_window_get_focus(GTK_WINDOW(window)));
    gtk_entry_set_text(entry, "");
    // What each key sets off runs before the next key comes, as when the display delivers them.
    for (const char letter : one.typed) {
      press_key(window, gdk_unicode_to_keyval(gunichar(letter)));
      g_main_context_iteration(nullptr, FALSE);
    }
    ASSERT_TRUE(run_until([&] { return std::string(gtk_entry_get_text(entry)).starts_with(one.typed); }));
    GtkMessageAnswerer answerer(GTK_WINDOW(window));
    press_key(window, GDK_KEY_Return);
    const auto picked = [&] { return run_js(view(), "return window.__picked !== undefined") == true; };
    if (one.chosen) {
      ASSERT_TRUE(run_until(picked)) << gtk_entry_get_text(entry);
      EXPECT_EQ(Json::parse(run_js(view(), "return window.__picked").get<std::string>()),
                (Json{{"ok", true}, {"value", one.chosen->string()}}));
      continue;
    }
    ASSERT_TRUE(run_until([&] { return answerer.text.has_value(); }));
    EXPECT_EQ(*answerer.text, g_dgettext("gtk30", "The folder contents could not be displayed"));
    EXPECT_TRUE(gtk_widget_get_visible(window));
    EXPECT_FALSE(picked());
    gtk_dialog_response(chooser, GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(run_until(picked));
    EXPECT_EQ(Json::parse(run_js(view(), "return window.__picked").get<std::string>()),
              (Json{{"ok", true}, {"value", nullptr}}));
  }
}

}  // namespace
}  // namespace glimbra
