// The library's snapshot at 50,000 captures on its way from the main loop into the page, both ways the window has:
// - the message channel (the reference): the page posts a message and the main loop answers with the envelope's
//   text, which WebKit turns into a script string for the reply;
// - the parked reply: a worker deflates the text as the answering thread does, the main loop answers with a small
//   envelope naming a token, and the page fetches the deflated bytes from app://localhost/reply/<token>, served
//   as the window serves them, and inflates them with its DecompressionStream.
// Timed for each: the main loop's time in its handlers and its longest stall while a reply is on its way (the time
// the window could neither paint nor take input), the page's wait from the post to the text in hand (deflating
// included), and its JSON.parse of the text, which the transfer is compared with.
// Needs a display (make bench runs it under Xvfb when there is none).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "index/capture_record.h"
#include "shell/calls.h"
#include "shell/main_loop.h"
#include "shell/reply_deflate.h"
#include "shell/reply_store.h"
#include "shell/schemes.h"

using namespace glimbra;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCaptures = 50000;
constexpr int kRounds = 5;  // as many as the page below asks for, each way

// The page: asks for the snapshot kRounds times each way and reports each round's figures, then "done".
constexpr const char* kPage = R"(<!doctype html><html><body><script>
const fetchParked = async (answer) => {
  const response = await fetch("/reply/" + JSON.parse(answer).fetch, { cache: "no-store" });
  return await new Response(response.body.pipeThrough(new DecompressionStream("deflate"))).text();
};
(async () => {
  const channel = window.webkit.messageHandlers.bench;
  for (const way of ["channel", "parked"]) {
    for (let round = 0; round < 5; round++) {
      const asked = performance.now();
      let text = await channel.postMessage(way);
      if (way === "parked") text = await fetchParked(text);
      const arrived = performance.now();
      const value = JSON.parse(text);
      const parsed = performance.now();
      await channel.postMessage(JSON.stringify({
        way, wait: arrived - asked, parse: parsed - arrived, captures: value.value.result.captures.length }));
    }
  }
  // The size from which fetching pays: small replies of a few sizes, each way.
  for (const size of [16, 64, 256, 1024, 4096]) {
    for (const way of ["channel", "parked"]) {
      for (let round = 0; round < 9; round++) {
        const asked = performance.now();
        let text = await channel.postMessage(way + " " + size);
        if (way === "parked") text = await fetchParked(text);
        JSON.parse(text);
        await channel.postMessage(JSON.stringify({ way: way + " " + size, wait: performance.now() - asked }));
      }
    }
  }
  await channel.postMessage("done");
})();
</script></body></html>)";

std::string snapshot_envelope() {
  std::vector<index::Capture> captures(kCaptures);
  for (int i = 0; i < kCaptures; ++i) {
    index::Capture& c = captures[static_cast<size_t>(i)];
    c.id = std::string("f").append(std::to_string(1000000000 + i)).append("0123456789abcdef0123456789abcdef");
    c.filename = "Screenshot 2026-01-01 at 10." + std::to_string(i) + ".png";
    c.path = "/home/someone/Pictures/Glimbra/Project " + std::to_string(i % 40) + "/" + c.filename;
    c.project_name = "Project " + std::to_string(i % 40);
    c.file_size = 100000 + static_cast<uint64_t>(i);
    c.captured_at = c.created_at = c.modified_at = 1767225600000 + i;
    c.pixel_width = 1440;
    c.pixel_height = 900;
    c.inferred_kind = index::CaptureKind::desktop;
  }
  std::string text = R"({"revision":1,"result":{"captures":)";
  index::append_captures_json(text, captures);
  text += R"(,"projects":[],"folderBytes":1,"identity":"inode"},"freeBytes":1,"rootPath":"/g","rootFriendlyPath":"g"})";
  return shell::envelope_text(CommandResult::success_text(std::move(text)));
}

// The figures of one way, one entry a round.
struct Figures {
  std::vector<double> handlers_ms, stall_ms, wait_ms, parse_ms;
};

struct Run {
  std::string reply;
  shell::ReplyStore parked{{size_t{1} << 30, 8, std::chrono::seconds(60)}};
  std::map<std::string, Figures> ways;
  double handlers_ms = 0;  // the main loop's time in the handlers for the round under way
  // The main loop's longest stall while a round is under way, from a tick it runs every millisecond.
  bool under_way = false;
  Clock::time_point last_tick;
  double stall_ms = 0;
  int captures = 0;
  GMainLoop* loop = nullptr;
  std::map<size_t, std::string> sized_replies;

  // A reply envelope of `kib` KiB.
  const std::string& sized(size_t kib) {
    std::string& text = sized_replies[kib];
    if (text.empty()) {
      text = shell::envelope_text(CommandResult::success(std::string(kib * 1024 - 22, 'x')));
    }
    return text;
  }
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void return_text(WebKitScriptMessageReply* reply, JSCValue* asked, const std::string& text) {
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(asked), text.c_str());
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, Run* run) {
  std::string message;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = text;
    g_free(text);
  }
  const std::string way = message.substr(0, message.find(' '));
  if (way == "channel" || way == "parked") {
    run->under_way = true;
    run->stall_ms = 0;
    run->handlers_ms = 0;
    // The text the answering worker hands over: made before the main loop's part starts. "<way> <KiB>" asks for
    // a reply of that size.
    const auto kib = way.size() < message.size() ? std::stoul(message.substr(way.size() + 1)) : 0;
    const std::string& text = kib ? run->sized(kib) : run->reply;
    run->last_tick = Clock::now();
    if (way == "channel") {
      const auto start = Clock::now();
      return_text(reply, value, text);
      run->handlers_ms += ms_since(start);
      return TRUE;
    }
    // The worker deflates and parks the text; the main loop only answers with the token.
    std::shared_ptr<WebKitScriptMessageReply> held(webkit_script_message_reply_ref(reply),
                                                   webkit_script_message_reply_unref);
    std::shared_ptr<JSCValue> asked(JSC_VALUE(g_object_ref(value)), g_object_unref);
    std::thread([run, &text, held, asked] {
      auto token =
          run->parked.put("main", std::make_shared<const std::string>(shell::deflate_text(text)), Clock::now());
      shell::post_to_main([run, held, asked, envelope = shell::fetch_envelope_text(token.value_or(""))] {
        const auto start = Clock::now();
        return_text(held.get(), asked.get(), envelope);
        run->handlers_ms += ms_since(start);
      });
    }).detach();
    return TRUE;
  }
  if (message == "done") {
    g_main_loop_quit(run->loop);
  } else {
    run->under_way = false;
    const Json figures = Json::parse(message);
    Figures& way = run->ways[figures["way"].get<std::string>()];
    way.wait_ms.push_back(figures["wait"].get<double>());
    way.handlers_ms.push_back(run->handlers_ms);
    way.stall_ms.push_back(run->stall_ms);
    if (figures.contains("captures")) {
      way.parse_ms.push_back(figures["parse"].get<double>());
      run->captures = figures["captures"].get<int>();
    }
  }
  JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, none);
  g_object_unref(none);
  return TRUE;
}

// app://localhost/: the page, and the parked replies as the window serves them.
void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* run = static_cast<Run*>(data);
  const auto start = Clock::now();
  if (auto token = shell::parked_reply_token(request)) {
    auto text = run->parked.take(*token, "main", Clock::now());
    shell::finish_with_parked_reply(request, shell::request_from_own_page(request) ? std::move(text) : nullptr);
    run->handlers_ms += ms_since(start);
    return;
  }
  GInputStream* page = g_memory_input_stream_new_from_data(kPage, -1, nullptr);
  webkit_uri_scheme_request_finish(request, page, -1, "text/html");
  g_object_unref(page);
}

gboolean tick(gpointer data) {
  auto* run = static_cast<Run*>(data);
  const auto now = Clock::now();
  if (run->under_way) {
    run->stall_ms = std::max(run->stall_ms, std::chrono::duration<double, std::milli>(now - run->last_tick).count());
  }
  run->last_tick = now;
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Run run;
  run.reply = snapshot_envelope();
  run.loop = g_main_loop_new(nullptr, FALSE);

  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_web_context_register_uri_scheme(context, "app", on_app_request, &run, nullptr);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), &run);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  g_timeout_add(1, tick, &run);
  g_timeout_add_seconds(
      600, [](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), G_SOURCE_REMOVE; }, run.loop);
  g_main_loop_run(run.loop);

  for (const char* way : {"channel", "parked"}) {
    if (run.ways[way].wait_ms.size() != kRounds || run.captures != kCaptures) {
      std::fprintf(stderr, "the page answered %zu of %d rounds through the %s\n", run.ways[way].wait_ms.size(), kRounds,
                   way);
      return 1;
    }
  }
  const Figures& channel = run.ways["channel"];
  const Figures& parked = run.ways["parked"];
  std::printf("snapshot of %d captures, %.1f MiB, medians of %d rounds each way:\n", kCaptures,
              static_cast<double>(run.reply.size()) / (1 << 20), kRounds);
  for (const auto& [name, way] : {std::pair{"message channel", &channel}, std::pair{"parked reply", &parked}}) {
    std::printf(
        "  %-15s main loop %.1f ms a reply in its handlers, longest main-loop stall %.1f ms; page's wait from the "
        "post to the text %.1f ms, its JSON.parse %.1f ms\n",
        name, median(way->handlers_ms), median(way->stall_ms), median(way->wait_ms), median(way->parse_ms));
  }
  std::printf("page's wait for a reply of a size (medians of 9), message channel / parked reply:");
  for (size_t kib : {16, 64, 256, 1024, 4096}) {
    const std::string size = " " + std::to_string(kib);
    std::printf(" %zu KiB %.1f / %.1f ms;", kib, median(run.ways["channel" + size].wait_ms),
                median(run.ways["parked" + size].wait_ms));
  }
  std::printf("\n");
  std::printf("main loop a reply (longest stall): message channel %.1f ms, parked reply %.1f ms\n",
              median(channel.stall_ms), median(parked.stall_ms));
  std::printf("message channel, the reference: its wait / JSON.parse %.3f\n",
              median(channel.wait_ms) / median(channel.parse_ms));
  std::printf("RATIO window_snapshot_transfer %.3f target <= 2\n", median(parked.wait_ms) / median(parked.parse_ms));
  gtk_widget_destroy(window);
  return 0;
}
