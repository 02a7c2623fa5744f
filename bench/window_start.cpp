// The program's start in its real window (GTK and WebKitGTK, not a browser), from the process's start to the first
// thumbnail painted, on Glimbra folders of 300 and 50,000 captures that were scanned once and have their first
// thumbnails cached (bench/support/library_fixture.mjs makes them; the same folders serve bench/page_program.mjs).
// Each start is a fresh process of this benchmark, which runs the program's own window code with its own page and
// back end and notes the instants on the way: the window mapped, the page's navigation, first paint and first card
// and thumbnail (read from the page), and the back end's answers to the page's calls.
// The table is the median of three starts; the ratio is the start at 50,000 captures over the start at 300.
// GLIMBRA_BENCH_SIZES and GLIMBRA_BENCH_FIXTURES as for bench/page_program.mjs. Needs a display and node.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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

namespace {

constexpr int kStarts = 3;
constexpr double kLimitMs = 600'000;

double epoch_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// ---------------------------------------------------------------------------------------------------------------
// One start, in a process of its own.

// Watches the page from the start of its document: the first frame with anything in the page's root, the first
// frame with a card and the first with a card's thumbnail loaded, in milliseconds since the epoch.
constexpr const char* kWatchScript = R"((function () {
  const seen = {};
  window.__benchStart = seen;
  const now = () => performance.timeOrigin + performance.now();
  const tick = () => {
    const root = document.getElementById("root");
    if (seen.frame === undefined && root && root.childElementCount > 0) seen.frame = now();
    if (seen.card === undefined && document.querySelector(".capture-card")) seen.card = now();
    const image = document.querySelector(".capture-card img");
    if (image && image.complete && image.naturalWidth > 0) {
      seen.thumbnail = now();
      return;
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
  // The large replies' way into the page: the fetch of the parked text (until its answer begins; the body is
  // inflated as it is read), and its parse.
  const fetchText = window.fetch;
  window.fetch = async (...args) => {
    const asked = now();
    const response = await fetchText(...args);
    if (String(args[0]).includes("/reply/")) seen.fetches = [...(seen.fetches ?? []), { asked, in: now() }];
    return response;
  };
  const parse = JSON.parse;
  JSON.parse = (text, ...rest) => {
    const begun = now();
    const value = parse(text, ...rest);
    if (text.length > 1 << 20) seen.parses = [...(seen.parses ?? []), { begun, ended: now() }];
    return value;
  };
})();)";

// What the harness reads back from the page, once the first thumbnail shows; for a warming start also whether every
// visible thumbnail has loaded.
constexpr const char* kReadScript = R"((function () {
  const seen = window.__benchStart;
  if (!seen || seen.thumbnail === undefined) return "";
  const navigation = performance.getEntriesByType("navigation")[0];
  const paint = performance.getEntriesByName("first-contentful-paint")[0];
  const origin = performance.timeOrigin;
  const images = [...document.querySelectorAll(".capture-card img")];
  // The large reply that filled the grid: the last fetched before the first card.
  const fetched = (seen.fetches ?? []).filter((fetch) => fetch.in <= seen.card).at(-1);
  const parsed = (seen.parses ?? []).filter((parse) => parse.ended <= seen.card).at(-1);
  return JSON.stringify({
    ...seen,
    navigation: origin,
    html: navigation ? origin + navigation.responseEnd : null,
    scripts: navigation ? origin + navigation.domContentLoadedEventEnd : null,
    paint: paint ? origin + paint.startTime : null,
    fetchAsked: fetched ? fetched.asked : null,
    fetchIn: fetched ? fetched.in : null,
    parseBegun: parsed ? parsed.begun : null,
    parsed: parsed ? parsed.ended : null,
    allThumbnails: images.length > 0 && images.every((image) => image.complete && image.naturalWidth > 0),
  });
})())";

// The instants of one start; each back-end mark is kept at its first occurrence, the snapshots' answers all.
struct Marks {
  std::mutex mutex;
  Json marks = Json::object();
  std::vector<std::pair<double, size_t>> snapshots;  // answered at, bytes of the reply

  void note(const std::string& name) {
    const double at = epoch_ms();
    const std::lock_guard lock(mutex);
    if (!marks.contains(name)) marks[name] = at;
  }
};

struct Start {
  std::shared_ptr<Marks> marks = std::make_shared<Marks>();
  shell::WindowApp* app = nullptr;
  bool warm = false;
  bool scan_over = false;
  bool asking_status = false;
  shell::CommandHandler command;
  Json page;
};

// Notes the page's calls on the way to the library: when each is asked and answered.
void watch_commands(Start& start, shell::Builder& builder) {
  start.command = builder.command;
  builder.command = [original = start.command, marks = start.marks](AppHandle& app, CommandRequest request) {
    const std::string name = request.name;
    if (name == "launch_state" || name == "library_open" || name == "library_snapshot") {
      marks->note(name + " asked");
      request.reply = [reply = std::move(request.reply), marks, name](CommandResult result) {
        marks->note(name + " answered");
        if (name == "library_snapshot") {
          const std::lock_guard lock(marks->mutex);
          marks->snapshots.emplace_back(epoch_ms(), result.value_text.size());
        }
        reply(std::move(result));
      };
    }
    return original(app, std::move(request));
  };
  for (auto& [scheme, handler] : builder.schemes) {
    if (scheme != "thumb") continue;
    handler = [original = handler, marks = start.marks](AppHandle& app, SchemeRequest request,
                                                        SchemeResponder respond) {
      marks->note("thumbnail asked");
      original(app, std::move(request), [respond = std::move(respond), marks](SchemeResponse response) {
        marks->note("thumbnail answered");
        respond(std::move(response));
      });
    };
  }
}

// Before the set-up hook shows the window and the page loads: the window's and the page's marks.
void watch_window(Start& start, shell::Builder& builder) {
  builder.setup = [original = builder.setup, &start](AppHandle& app) {
    WebKitWebView* view = start.app->web_view("main");
    g_signal_connect(gtk_widget_get_toplevel(GTK_WIDGET(view)), "map-event",
                     G_CALLBACK(+[](GtkWidget*, GdkEvent*, Marks* marks) {
                       marks->note("window mapped");
                       return FALSE;
                     }),
                     start.marks.get());
    WebKitUserScript* watch = webkit_user_script_new(kWatchScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), watch);
    webkit_user_script_unref(watch);
    start.marks->note("set-up began");
    auto failed = original(app);
    start.marks->note("set-up ended");
    return failed;
  };
}

// Asks the back end whether its scan is over, as the page would.
void ask_scan_status(Start& start) {
  start.asking_status = true;
  start.app->runtime().spawn([&start] {
    start.command(*start.app, CommandRequest{"library_status", Json::object(), [&start](CommandResult result) {
                                               const bool over =
                                                   result.ok && result.value.value("isScanning", true) == false;
                                               shell::post_to_main([&start, over] {
                                                 start.scan_over = over;
                                                 start.asking_status = false;
                                               });
                                             }});
  });
}

// Reads the page's marks every 20 ms until the first thumbnail shows (and, warming, until the scan is over and
// every visible thumbnail has loaded), then closes the window.
gboolean poll_page(gpointer data) {
  auto& start = *static_cast<Start*>(data);
  WebKitWebView* view = start.app->web_view("main");
  if (view == nullptr) return G_SOURCE_REMOVE;
  webkit_web_view_evaluate_javascript(
      view, kReadScript, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto& start = *static_cast<Start*>(data);
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (value == nullptr) return;
        char* text = jsc_value_to_string(value);
        g_object_unref(value);
        const std::string read = text != nullptr ? text : "";
        g_free(text);
        if (read.empty() || !start.page.is_null()) return;
        Json page = Json::parse(read);
        if (start.warm) {
          if (!start.scan_over && !start.asking_status) ask_scan_status(start);
          if (!start.scan_over || !page["allThumbnails"].get<bool>()) return;
        }
        start.page = std::move(page);
        start.app->close_all_windows();
      },
      &start);
  return G_SOURCE_CONTINUE;
}

int run_start(bool warm) {
  const double began = epoch_ms();
  AppContext context = shell::build_context_on_large_stack();
  auto program = std::make_shared<Program>();
  Start start;
  start.warm = warm;
  shell::Builder builder = shell::program_builder(program, updater_configured(context));
  watch_commands(start, builder);
  watch_window(start, builder);
  std::string error;
  auto app = shell::WindowApp::build(context, std::move(builder), shell::window_options(context), error);
  if (!app) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  start.app = app.get();
  start.marks->note("window code ready");
  g_timeout_add(20, poll_page, &start);
  g_timeout_add(
      guint(kLimitMs), [](gpointer app) { return static_cast<shell::WindowApp*>(app)->close_all_windows(), FALSE; },
      app.get());
  app->run(shell::run_events(program));
  app->shut_down();
  if (start.page.is_null()) {
    std::fprintf(stderr, "the first thumbnail never showed\n");
    return 1;
  }
  Json out = start.page;
  out["process"] = began;
  {
    const std::lock_guard lock(start.marks->mutex);
    out.update(start.marks->marks);
    // The snapshot that fills the grid: the last to be answered before the first card; one asked while the library
    // is still being scanned comes back (nearly) empty.
    Json snapshots = Json::array();
    for (const auto& [at, bytes] : start.marks->snapshots) snapshots.push_back({at, bytes});
    out["snapshots"] = snapshots;
  }
  std::printf("%s\n", out.dump().c_str());
  std::fflush(stdout);
  // As the program ends: background threads are not joined.
  std::_Exit(0);
}

// ---------------------------------------------------------------------------------------------------------------
// The benchmark: the starts at each size, and the table.

std::optional<Json> one_start(bool warm) {
  const double asked = epoch_ms();
  auto text = bench::run_self({warm ? "--warm" : "--start"});
  if (!text) return std::nullopt;
  // The marks are the last line: the program may have written lines of its own before.
  const std::string line = text->substr(text->find_last_of('\n', text->size() - 2) + 1);
  Json marks = Json::parse(line);
  marks["launched"] = asked;
  // The snapshot that filled the grid.
  for (const auto& snapshot : marks["snapshots"]) {
    if (snapshot[0].get<double>() <= marks["card"].get<double>()) marks["snapshot in"] = snapshot[0];
  }
  return marks;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The rows of the table: an instant of the start, read from the marks.
struct Row {
  const char* label;
  const char* mark;
};

constexpr Row kRows[] = {
    {"process started (in its own clock)", "process"},
    {"configuration read, GTK and WebKit's context up", "window code ready"},
    {"set-up hook began", "set-up began"},
    {"set-up hook ended", "set-up ended"},
    {"GTK window mapped", "window mapped"},
    {"page navigation started", "navigation"},
    {"page's HTML in (app scheme)", "html"},
    {"page's scripts loaded and run", "scripts"},
    {"first frame with the page's content", "frame"},
    {"first contentful paint", "paint"},
    {"launch_state asked", "launch_state asked"},
    {"launch_state answered", "launch_state answered"},
    {"library_open asked", "library_open asked"},
    {"library_open answered", "library_open answered"},
    {"first snapshot asked", "library_snapshot asked"},
    {"the snapshot that fills the grid answered", "snapshot in"},
    {"its text asked from the parked replies", "fetchAsked"},
    {"its answer begins", "fetchIn"},
    {"its text read and inflated, parse begins", "parseBegun"},
    {"its text parsed", "parsed"},
    {"first card painted", "card"},
    {"first thumbnail asked", "thumbnail asked"},
    {"first thumbnail answered", "thumbnail answered"},
    {"first thumbnail painted", "thumbnail"},
};

// Prints the table of one size; returns the median start to the first thumbnail.
double print_table(int count, const std::vector<Json>& starts) {
  std::printf(
      "start-up in the window at %d captures (ms since launch, median of %zu starts; step from the row above)\n", count,
      starts.size());
  double previous = 0;
  for (const Row& row : kRows) {
    std::vector<double> at;
    for (const Json& marks : starts) {
      if (marks.contains(row.mark) && marks[row.mark].is_number()) {
        at.push_back(marks[row.mark].get<double>() - marks["launched"].get<double>());
      }
    }
    if (at.empty()) {
      std::printf("  %-46s %9s\n", row.label, "-");
      continue;
    }
    const double value = median(at);
    std::printf("  %-46s %9.1f %+9.1f\n", row.label, value, value - previous);
    previous = value;
  }
  std::vector<double> bytes;
  for (const Json& marks : starts) {
    const Json& snapshots = marks["snapshots"];
    bytes.push_back(snapshots.empty() ? 0 : snapshots.back()[1].get<double>());
  }
  std::printf("  snapshot of %.1f KiB\n", median(bytes) / 1024);
  std::fflush(stdout);
  std::vector<double> totals;
  for (const Json& marks : starts) totals.push_back(marks["thumbnail"].get<double>() - marks["launched"].get<double>());
  return median(totals);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--start" || std::string(argv[1]) == "--warm")) {
    return run_start(std::string(argv[1]) == "--warm");
  }
  const std::vector<int> sizes = bench::bench_sizes("300,50000");
  std::map<int, double> totals;
  for (int count : sizes) {
    if (!bench::make_program_fixture(count)) {
      std::fprintf(stderr, "could not make the fixture of %d captures\n", count);
      return 1;
    }
    bench::use_program_fixture(count);
    const fs::path root = bench::program_fixture(count);
    if (!fs::exists(root / "ready")) {
      std::printf("a first start at %d captures: the scan and the first thumbnails, cached\n", count);
      std::fflush(stdout);
      if (!one_start(true)) return 1;
      std::FILE* stamp = std::fopen((root / "ready").c_str(), "w");
      if (stamp != nullptr) std::fclose(stamp);
    }
    std::vector<Json> starts;
    for (int run = 0; run < kStarts; ++run) {
      auto marks = one_start(false);
      if (!marks) return 1;
      starts.push_back(std::move(*marks));
    }
    totals[count] = print_table(count, starts);
  }
  if (totals.contains(300) && totals.contains(50000)) {
    std::printf("RATIO window_start_to_thumbnails %.3f target <= 2\n", totals[50000] / totals[300]);
  }
  return 0;
}
