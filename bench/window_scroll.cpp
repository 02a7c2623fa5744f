// Blank frames while the grid scrolls fast in the real window (GTK and WebKitGTK, compositing as the program leaves
// it), the program's page against a bare WebKitGTK page of the same cards, on Glimbra folders of 500 and 50,000
// captures (bench/support/library_fixture.mjs makes them; the same folders serve bench/page_program.mjs).
//
// Each side runs in a fresh process of this benchmark: ours is the program's own window code with its own page and
// back end; the reference is a plain GTK window holding a web view with default settings that shows bench/page-bare
// (the same cards from the same snapshot, with the page's styles and nothing else) at the size of our grid. Once the
// grid shows its thumbnails, a pass moves the pointer over it and sends three bursts of 60 wheel steps through XTest,
// as a fast wheel does: down, up and down again, so that the smaller folder's grid does not run into its end. It
// watches the window with XDamage: every time the window is drawn, the grid's area is read back, and each picture of
// it that differs from the one before counts as one screen update. An update is blank when part of the grid shows no
// card where cards belong: a flat area wider than a card and its gaps and taller than the margin above the first row,
// which only a missing card or an unpainted tile can leave (a card's widest flat part, its thumbnail, is narrower,
// and the gaps between cards are lower). Counting runs from the first wheel step until the window has been still for
// a second; the last picture is also checked on its own, since no card may stay blank once the scrolling has
// stopped. Passes scroll back to the top in between; the rounds alternate which side goes first.
//
// The ratio is our share of blank updates over the bare page's, the bare page's share counted as at least one
// update of its own, so that a clean reference still gives a figure.
// GLIMBRA_BENCH_SIZES and GLIMBRA_BENCH_FIXTURES as for bench/page_program.mjs; GLIMBRA_BENCH_FRAMES=<folder> keeps
// the blank pictures and every tenth one there (as PPM files). Needs a display (Xvfb does), node, XTest and XDamage.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <poll.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "program/app.h"
#include "shell/main_loop.h"
#include "shell/run.h"
#include "shell/window_app.h"
#include "support/bench_sizes.h"
#include "support/processes.h"
#include "support/program_fixture.h"

using namespace glimbra;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 2;
constexpr int kPasses = 3;
constexpr int kBursts = 3;
constexpr int kStepsPerBurst = 60;
constexpr auto kStepGap = std::chrono::milliseconds(2);
constexpr auto kBurstGap = std::chrono::milliseconds(10);
constexpr auto kStill = std::chrono::milliseconds(1000);
constexpr auto kSettle = std::chrono::milliseconds(500);
constexpr auto kPassLimit = std::chrono::seconds(60);
constexpr guint kLimitMs = 600'000;
// Above the margin over the first row (24 px) and the gap between rows (18 px).
constexpr int kBlankHeight = 40;
// Beyond a card's own width: the gaps on both sides of it (18 px each).
constexpr int kBlankExtraWidth = 36;

// ---------------------------------------------------------------------------------------------------------------
// What a pass sees of the window, and what it counts.

// The grid's area in the toplevel X window, and the width of one card, in device pixels.
struct GridArea {
  ::Window window = 0;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int card_width = 0;
};

struct Count {
  int updates = 0;
  int blank = 0;
  int blank_at_rest = 0;

  void add(const Count& other) {
    updates += other.updates;
    blank += other.blank;
    blank_at_rest += other.blank_at_rest;
  }
};

// A flat rectangle at least `min_width` wide and `min_height` high anywhere in the picture: for each row, the run of
// equal pixels that ends at each column, and for each column, how many rows in a row that run has been wide enough
// in the same colour.
bool has_flat_area(const XImage& image, int min_width, int min_height) {
  const int width = image.width;
  std::vector<int> run(size_t(width), 0);
  std::vector<int> rows(size_t(width), 0);
  std::vector<unsigned long> above(size_t(width), 0);
  for (int y = 0; y < image.height; ++y) {
    const auto* line = reinterpret_cast<const uint32_t*>(image.data + ptrdiff_t(y) * image.bytes_per_line);
    for (int x = 0; x < width; ++x) {
      const uint32_t pixel = line[x] & 0xffffffU;
      run[size_t(x)] = x > 0 && pixel == (line[x - 1] & 0xffffffU) ? run[size_t(x) - 1] + 1 : 1;
      if (run[size_t(x)] < min_width) {
        rows[size_t(x)] = 0;
        continue;
      }
      rows[size_t(x)] = rows[size_t(x)] > 0 && above[size_t(x)] == pixel ? rows[size_t(x)] + 1 : 1;
      above[size_t(x)] = pixel;
      if (rows[size_t(x)] >= min_height) return true;
    }
  }
  return false;
}

void write_ppm(const XImage& image, const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  std::vector<char> line(size_t(image.width) * 3);
  for (int y = 0; y < image.height; ++y) {
    const auto* pixels = reinterpret_cast<const uint32_t*>(image.data + ptrdiff_t(y) * image.bytes_per_line);
    for (int x = 0; x < image.width; ++x) {
      line[size_t(x) * 3] = char((pixels[x] >> 16) & 0xff);
      line[size_t(x) * 3 + 1] = char((pixels[x] >> 8) & 0xff);
      line[size_t(x) * 3 + 2] = char(pixels[x] & 0xff);
    }
    out.write(line.data(), std::streamsize(line.size()));
  }
}

// XDestroyImage is a macro.
int destroy_image(XImage* image) { return XDestroyImage(image); }

using Picture = std::unique_ptr<XImage, int (*)(XImage*)>;

Picture grab(Display* display, const GridArea& area) {
  return {
      XGetImage(display, area.window, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap),
      destroy_image};
}

bool same_picture(const XImage& a, const XImage& b) {
  return a.height == b.height && a.bytes_per_line == b.bytes_per_line &&
         std::memcmp(a.data, b.data, size_t(a.height) * size_t(a.bytes_per_line)) == 0;
}

// Waits for the window's next drawing, at most `limit`; false when it stayed still.
bool next_drawing(Display* display, int damage_event, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == damage_event + XDamageNotify) return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd poller{ConnectionNumber(display), POLLIN, 0};
    ::poll(&poller, 1, int(left));
  }
}

// The wheel bursts, on a display connection of their own: button 5 turns the wheel down, button 4 up.
void send_wheel_bursts(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
  for (int burst = 0; burst < kBursts; ++burst) {
    for (int step = 0; step < kStepsPerBurst; ++step) {
      const unsigned button = burst % 2 == 0 ? 5 : 4;
      XTestFakeButtonEvent(display, button, True, CurrentTime);
      XTestFakeButtonEvent(display, button, False, CurrentTime);
      XFlush(display);
      std::this_thread::sleep_for(kStepGap);
    }
    std::this_thread::sleep_for(kBurstGap);
  }
  XCloseDisplay(display);
}

// One pass: the pointer over the grid, the window left to settle, then the bursts, counted until it is still.
Count scroll_pass(const GridArea& area, const std::string& frames_prefix) {
  Count count;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return count;
  int damage_event = 0;
  int damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "the display has no XDamage\n");
    std::exit(1);
  }
  int root_x = 0;
  int root_y = 0;
  ::Window child = 0;
  XTranslateCoordinates(display, area.window, DefaultRootWindow(display), area.x, area.y, &root_x, &root_y, &child);
  const int centre_x = root_x + area.width / 2;
  const int centre_y = root_y + area.height / 2;
  XTestFakeMotionEvent(display, -1, centre_x, centre_y, CurrentTime);
  XFlush(display);
  const Damage damage = XDamageCreate(display, area.window, XDamageReportNonEmpty);
  const auto settle_until = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < settle_until && next_drawing(display, damage_event, kSettle)) {
    XDamageSubtract(display, damage, None, None);
  }
  XDamageSubtract(display, damage, None, None);
  Picture last = grab(display, area);
  const int min_width = area.card_width + kBlankExtraWidth;
  std::atomic<bool> sent{false};
  std::thread wheel([&] {
    send_wheel_bursts(centre_x, centre_y);
    sent = true;
  });
  const auto limit = Clock::now() + kPassLimit;
  bool last_blank = false;
  while (Clock::now() < limit) {
    if (!next_drawing(display, damage_event, kStill)) {
      if (sent) break;
      continue;
    }
    XDamageSubtract(display, damage, None, None);
    Picture now = grab(display, area);
    if (!now || (last && same_picture(*last, *now))) continue;
    ++count.updates;
    last_blank = has_flat_area(*now, min_width, kBlankHeight);
    if (last_blank) ++count.blank;
    if (!frames_prefix.empty() && (last_blank || count.updates % 10 == 1)) {
      write_ppm(*now, frames_prefix + "-" + std::to_string(count.updates) + (last_blank ? "-blank" : "") + ".ppm");
    }
    last = std::move(now);
  }
  wheel.join();
  if (last_blank) count.blank_at_rest = 1;
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return count;
}

// ---------------------------------------------------------------------------------------------------------------
// A side in its own process: the window, the page made ready, the passes.

// Once the grid shows its cards with their thumbnails loaded: where it is in the page and how wide a card is.
constexpr const char* kGridScript = R"((function () {
  const grid = document.querySelector(".capture-grid");
  if (!grid) return "";
  const cards = document.querySelectorAll(".capture-card");
  const images = [...document.querySelectorAll(".capture-card img")];
  if (cards.length < 12 || images.length < cards.length) return "";
  if (!images.every((image) => image.complete && image.naturalWidth > 0)) return "";
  const box = grid.getBoundingClientRect();
  return JSON.stringify({
    x: box.left, y: box.top, width: grid.clientWidth, height: grid.clientHeight, top: grid.scrollTop,
    card: cards[0].offsetWidth, scale: devicePixelRatio,
  });
})())";

constexpr const char* kToTopScript = R"(document.querySelector(".capture-grid").scrollTop = 0; "")";

struct Side {
  WebKitWebView* view = nullptr;
  std::function<void()> close;
  // Whether the page may be measured now besides the grid being ready (ours: once the scan is over).
  std::function<bool()> may_start = [] { return true; };
  std::string name;
  int passes = kPasses;
  std::string frames;
  Count count;
  int pass = 0;
  bool busy = false;
  bool scrolled_back = true;
  Json grid;  // where the grid is in the page, as kGridScript reads it
};

std::string frames_prefix(const Side& side) {
  if (side.frames.empty()) return "";
  return (fs::path(side.frames) / (side.name + "-p" + std::to_string(side.pass + 1))).string();
}

void evaluate(WebKitWebView* view, const char* script, std::function<void(std::string)> done) {
  auto* callback = new std::function<void(std::string)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(std::string)>> done(static_cast<std::function<void(std::string)>*>(data));
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        std::string text;
        if (value != nullptr) {
          if (jsc_value_is_string(value)) {
            char* chars = jsc_value_to_string(value);
            text = chars != nullptr ? chars : "";
            g_free(chars);
          }
          g_object_unref(value);
        }
        (*done)(text);
      },
      callback);
}

GridArea grid_area(Side& side, const Json& grid) {
  GtkWidget* view = GTK_WIDGET(side.view);
  GtkWidget* top = gtk_widget_get_toplevel(view);
  int view_x = 0;
  int view_y = 0;
  gtk_widget_translate_coordinates(view, top, 0, 0, &view_x, &view_y);
  const double scale = grid["scale"].get<double>() * gtk_widget_get_scale_factor(view);
  GridArea area;
  area.window = gdk_x11_window_get_xid(gtk_widget_get_window(top));
  area.x = view_x + int(grid["x"].get<double>() * scale);
  area.y = view_y + int(grid["y"].get<double>() * scale);
  area.width = int(grid["width"].get<double>() * scale);
  area.height = int(grid["height"].get<double>() * scale);
  area.card_width = int(grid["card"].get<double>() * scale);
  return area;
}

// The window's size and the grid's, once the grid is ready, as the last line of standard output.
void print_sizes(Side& side) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(side.view))), &width, &height);
  std::printf("%s\n", Json{{"window", {{"width", width}, {"height", height}}}, {"grid", side.grid}}.dump().c_str());
}

// Every 50 ms: once the grid is ready (at the top, thumbnails loaded), the next pass on a thread of its own; between
// passes, back to the top; after the last, the counts on standard output and the window closed. Without passes, the
// sizes once the grid is ready.
gboolean drive(gpointer data) {
  auto& side = *static_cast<Side*>(data);
  if (side.busy || side.view == nullptr) return G_SOURCE_CONTINUE;
  if (side.passes > 0 && side.pass == side.passes) {
    std::printf(
        "%s\n",
        Json{{"updates", side.count.updates}, {"blank", side.count.blank}, {"blankAtRest", side.count.blank_at_rest}}
            .dump()
            .c_str());
    std::fflush(stdout);
    side.close();
    return G_SOURCE_REMOVE;
  }
  side.busy = true;
  if (!side.scrolled_back) {
    evaluate(side.view, kToTopScript, [&side](const std::string&) {
      side.scrolled_back = true;
      side.busy = false;
    });
    return G_SOURCE_CONTINUE;
  }
  evaluate(side.view, kGridScript, [&side](const std::string& text) {
    if (text.empty() || !side.may_start()) {
      side.busy = false;
      return;
    }
    side.grid = Json::parse(text);
    if (side.passes == 0) {
      print_sizes(side);
      std::fflush(stdout);
      side.close();
      return;
    }
    const GridArea area = grid_area(side, side.grid);
    std::thread([&side, area] {
      const Count count = scroll_pass(area, frames_prefix(side));
      shell::post_to_main([&side, count] {
        side.count.add(count);
        side.pass += 1;
        side.scrolled_back = false;
        side.busy = false;
      });
    }).detach();
  });
  return G_SOURCE_CONTINUE;
}

// Ours: the program's own window, page and back end, as window_start runs them. With `prepare`, no passes: once
// the scan is over and the grid shows its thumbnails, the snapshot the bare page shows is written beside the
// fixture and the grid's size printed.
int run_ours(int count, bool prepare, const std::string& frames) {
  AppContext context = shell::build_context_on_large_stack();
  auto program = std::make_shared<Program>();
  shell::Builder builder = shell::program_builder(program, updater_configured(context));
  shell::CommandHandler command = builder.command;
  std::string error;
  auto app = shell::WindowApp::build(context, std::move(builder), shell::window_options(context), error);
  if (!app) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  shell::WindowApp* window_app = app.get();
  Side side;
  side.name = "ours-" + std::to_string(count);
  side.passes = prepare ? 0 : kPasses;
  side.frames = frames;
  side.close = [window_app] { window_app->close_all_windows(); };
  // The scan's end, asked of the back end as the page would; the snapshot, once, when preparing.
  struct Back {
    bool scan_over = false;
    bool asking = false;
    bool snapshot_written = false;
  };
  auto back = std::make_shared<Back>();
  side.may_start = [window_app, command, back, prepare, count] {
    if (!back->scan_over) {
      if (!back->asking) {
        back->asking = true;
        window_app->runtime().spawn([window_app, command, back] {
          command(*window_app, CommandRequest{"library_status", Json::object(), [back](CommandResult result) {
                                                const bool over =
                                                    result.ok && result.value.value("isScanning", true) == false;
                                                shell::post_to_main([back, over] {
                                                  back->scan_over = over;
                                                  back->asking = false;
                                                });
                                              }});
        });
      }
      return false;
    }
    if (!prepare || back->snapshot_written) return true;
    if (!back->asking) {
      back->asking = true;
      window_app->runtime().spawn([window_app, command, back, count] {
        command(*window_app,
                CommandRequest{"library_snapshot", Json::object(), [back, count](CommandResult result) {
                                 std::ofstream out(bench::program_fixture(count) / "snapshot.json");
                                 out << R"({"value":)"
                                     << (result.value_text.empty() ? result.value.dump() : result.value_text) << "}";
                                 shell::post_to_main([back] {
                                   back->snapshot_written = true;
                                   back->asking = false;
                                 });
                               }});
      });
    }
    return false;
  };
  g_timeout_add(50, drive, &side);
  g_timeout_add(
      kLimitMs, [](gpointer app) { return static_cast<shell::WindowApp*>(app)->close_all_windows(), FALSE; },
      window_app);
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto& [side, app] = *static_cast<std::pair<Side*, shell::WindowApp*>*>(data);
        side->view = app->web_view("main");
        return side->view == nullptr ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
      },
      new std::pair<Side*, shell::WindowApp*>(&side, window_app));
  app->run(shell::run_events(program));
  app->shut_down();
  if (side.pass < side.passes || side.grid.is_null()) {
    std::fprintf(stderr, "the grid never showed its thumbnails\n");
    return 1;
  }
  std::fflush(stdout);
  std::_Exit(0);
}

// ---------------------------------------------------------------------------------------------------------------
// The bare page: bench/page-bare's build and the fixture's snapshot, on a scheme of this process's own.

struct BareFiles {
  fs::path page;
  std::string snapshot;
  std::map<std::string, std::string> paths;  // capture id to file
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* content_type(const fs::path& path) {
  const std::string extension = path.extension().string();
  if (extension == ".html") return "text/html";
  if (extension == ".js") return "text/javascript";
  if (extension == ".css") return "text/css";
  if (extension == ".svg") return "image/svg+xml";
  if (extension == ".json") return "application/json";
  return "application/octet-stream";
}

void serve_bare(WebKitURISchemeRequest* request, gpointer data) {
  const auto& files = *static_cast<const BareFiles*>(data);
  const std::string path = webkit_uri_scheme_request_get_path(request);
  std::string body;
  std::string type;
  if (path == "/snapshot.json") {
    body = files.snapshot;
    type = "application/json";
  } else if (path.starts_with("/thumb/")) {
    char* id = g_uri_unescape_string(path.c_str() + 7, nullptr);
    const auto found = files.paths.find(id != nullptr ? id : "");
    g_free(id);
    if (found != files.paths.end()) body = read_file(found->second);
    type = "image/png";
  } else {
    const fs::path file = files.page / fs::path(path == "/" ? "index.html" : path.substr(1)).lexically_normal();
    if (file.string().starts_with(files.page.string()) && fs::is_regular_file(file)) {
      body = read_file(file);
      type = content_type(file);
    }
  }
  if (body.empty()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, gint64(body.size()), type.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

int run_bare(int count, int window_width, int window_height, int grid_width, int grid_height,
             const std::string& frames) {
  gtk_init(nullptr, nullptr);
  BareFiles files;
  files.page = fs::path(GLIMBRA_SOURCE_DIR) / "build/bench/page-bare";
  files.snapshot = read_file(bench::program_fixture(count) / "snapshot.json");
  const Json snapshot = Json::parse(files.snapshot);
  for (const Json& capture : snapshot["value"]["result"]["captures"]) {
    files.paths[capture["id"].get<std::string>()] = capture["path"].get<std::string>();
  }
  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");
  webkit_web_context_register_uri_scheme(context, "bench", serve_bare, &files, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), window_width, window_height);
  auto* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  const std::string address = "bench://page/index.html?view=grid&width=" + std::to_string(grid_width) +
                              "&height=" + std::to_string(grid_height);
  webkit_web_view_load_uri(view, address.c_str());
  Side side;
  side.name = "bare-" + std::to_string(count);
  side.view = view;
  side.frames = frames;
  side.close = [window] { gtk_widget_destroy(window); };
  g_timeout_add(50, drive, &side);
  g_timeout_add(
      kLimitMs, [](gpointer) { return gtk_main_quit(), FALSE; }, nullptr);
  gtk_main();
  if (side.pass < side.passes || side.grid.is_null()) {
    std::fprintf(stderr, "the bare grid never showed its thumbnails\n");
    return 1;
  }
  std::fflush(stdout);
  std::_Exit(0);
}

// ---------------------------------------------------------------------------------------------------------------
// The benchmark: the fixture and the bare page made ready, then the rounds at each size.

std::optional<Json> last_line(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const size_t end = text->find_last_not_of('\n');
  const size_t begin = text->find_last_of('\n', end);
  return Json::parse(
      text->substr(begin == std::string::npos ? 0 : begin + 1, end - (begin == std::string::npos ? 0 : begin + 1) + 1));
}

void print_side(const char* who, const Count& count) {
  std::printf("  %-5s %4d of %4d screen updates blank (%5.1f%%); blank once still: %d\n", who, count.blank,
              count.updates, count.updates > 0 ? 100.0 * count.blank / count.updates : 0.0, count.blank_at_rest);
}

}  // namespace

int main(int argc, char** argv) {
  XInitThreads();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const char* frames_env = std::getenv("GLIMBRA_BENCH_FRAMES");
  const std::string frames = frames_env != nullptr ? frames_env : "";
  if (args.size() == 2 && (args[0] == "--ours" || args[0] == "--prepare")) {
    const int count = std::stoi(args[1]);
    bench::use_program_fixture(count);
    return run_ours(count, args[0] == "--prepare", frames);
  }
  if (args.size() == 6 && args[0] == "--bare") {
    return run_bare(std::stoi(args[1]), std::stoi(args[2]), std::stoi(args[3]), std::stoi(args[4]), std::stoi(args[5]),
                    frames);
  }
  if (!frames.empty()) fs::create_directories(frames);
  const std::vector<int> sizes = bench::bench_sizes("500,50000");
  if (!bench::run_node_module(
          "import { buildBarePage } from './bench/support/bare_page.mjs'; await buildBarePage();")) {
    std::fprintf(stderr, "could not build the bare page\n");
    return 1;
  }
  std::map<int, std::pair<Count, Count>> totals;
  for (int count : sizes) {
    if (!bench::make_program_fixture(count)) {
      std::fprintf(stderr, "could not make the fixture of %d captures\n", count);
      return 1;
    }
    const auto sizes_seen = last_line(bench::run_self({"--prepare", std::to_string(count)}));
    if (!sizes_seen) {
      std::fprintf(stderr, "the program's grid never showed at %d captures\n", count);
      return 1;
    }
    const Json& window = (*sizes_seen)["window"];
    const Json& grid = (*sizes_seen)["grid"];
    const std::vector<std::string> ours{"--ours", std::to_string(count)};
    const std::vector<std::string> bare{"--bare",
                                        std::to_string(count),
                                        std::to_string(window["width"].get<int>()),
                                        std::to_string(window["height"].get<int>()),
                                        std::to_string(int(grid["width"].get<double>())),
                                        std::to_string(int(grid["height"].get<double>()))};
    auto& [our_count, bare_count] = totals[count];
    for (int round = 0; round < kRounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const bool our_turn = (round + turn) % 2 == 0;
        const auto seen = last_line(bench::run_self(our_turn ? ours : bare));
        if (!seen) {
          std::fprintf(stderr, "the %s side stopped at %d captures\n", our_turn ? "program's" : "bare", count);
          return 1;
        }
        Count side{(*seen)["updates"].get<int>(), (*seen)["blank"].get<int>(), (*seen)["blankAtRest"].get<int>()};
        (our_turn ? our_count : bare_count).add(side);
      }
    }
    std::printf(
        "blank frames while the grid scrolls fast at %d captures, window %dx%d (%d rounds of %d passes of %d "
        "wheel bursts)\n",
        count, window["width"].get<int>(), window["height"].get<int>(), kRounds, kPasses, kBursts);
    print_side("ours", our_count);
    print_side("bare", bare_count);
    std::fflush(stdout);
  }
  for (const auto& [count, sides] : totals) {
    const auto& [ours, bare] = sides;
    const double our_share = ours.updates > 0 ? double(ours.blank) / ours.updates : 1.0;
    const double bare_share = bare.updates > 0 ? std::max(double(bare.blank), 1.0) / bare.updates : 1.0;
    std::printf("RATIO window_scroll_blank_frames_%d %.3f target <= 1\n", count, our_share / bare_share);
  }
  return 0;
}
