// The library's snapshot at 50,000 captures on its way through the web view's message channel, as the window
// carries every reply: the page posts a message, the main loop answers it with the envelope's text as the window
// does (a script string returned as the reply), and the page parses it. Timed: the main loop's share, the page's
// wait from the post to the text in hand, and its JSON.parse of the text, which the transfer is compared with.
// Needs a display (make bench runs it under Xvfb when there is none).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "index/capture_record.h"
#include "shell/calls.h"

using namespace glimbra;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kCaptures = 50000;
constexpr int kRounds = 5;  // as many as the page below asks for

// The page: asks for the snapshot kRounds times and reports each round's wait and parse, then "done".
constexpr const char* kPage = R"(<!doctype html><html><body><script>
(async () => {
  const channel = window.webkit.messageHandlers.bench;
  for (let round = 0; round < 5; round++) {
    const asked = performance.now();
    const text = await channel.postMessage("snapshot");
    const arrived = performance.now();
    const value = JSON.parse(text);
    const parsed = performance.now();
    await channel.postMessage(JSON.stringify({
      wait: arrived - asked, parse: parsed - arrived, captures: value.value.result.captures.length }));
  }
  await channel.postMessage("done");
})();
</script></body></html>)";

std::string snapshot_envelope() {
  std::vector<index::Capture> captures(kCaptures);
  for (int i = 0; i < kCaptures; ++i) {
    index::Capture& c = captures[static_cast<size_t>(i)];
    c.id = "f" + std::to_string(1000000000 + i) + "0123456789abcdef0123456789abcdef";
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

struct Run {
  std::string reply;
  std::vector<double> main_loop_ms, wait_ms, parse_ms;
  int captures = 0;
  GMainLoop* loop = nullptr;
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, Run* run) {
  std::string message;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    message = text;
    g_free(text);
  }
  if (message == "snapshot") {
    const auto start = Clock::now();
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), run->reply.c_str());
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    run->main_loop_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    return TRUE;
  }
  if (message == "done") {
    g_main_loop_quit(run->loop);
  } else {
    const Json figures = Json::parse(message);
    run->wait_ms.push_back(figures["wait"].get<double>());
    run->parse_ms.push_back(figures["parse"].get<double>());
    run->captures = figures["captures"].get<int>();
  }
  JSCValue* none = jsc_value_new_null(jsc_value_get_context(value));
  webkit_script_message_reply_return_value(reply, none);
  g_object_unref(none);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Run run;
  run.reply = snapshot_envelope();
  run.loop = g_main_loop_new(nullptr, FALSE);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(on_message), &run);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
  GtkWidget* window = gtk_offscreen_window_new();
  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "http://localhost/");
  g_timeout_add_seconds(
      300, [](gpointer loop) { return g_main_loop_quit(static_cast<GMainLoop*>(loop)), G_SOURCE_REMOVE; }, run.loop);
  g_main_loop_run(run.loop);

  if (run.wait_ms.size() != kRounds || run.captures != kCaptures) {
    std::fprintf(stderr, "the page answered %zu of %d rounds\n", run.wait_ms.size(), kRounds);
    return 1;
  }
  const double wait = median(run.wait_ms);
  const double parse = median(run.parse_ms);
  std::printf(
      "snapshot of %d captures, %.1f MiB: main loop %.1f ms a reply (making the script string and returning it), "
      "page's wait from the post to the text %.1f ms, its JSON.parse %.1f ms (medians of %d)\n",
      kCaptures, static_cast<double>(run.reply.size()) / (1 << 20), median(run.main_loop_ms), wait, parse, kRounds);
  std::printf("RATIO window_snapshot_transfer %.3f target <= 2\n", wait / parse);
  gtk_widget_destroy(window);
  return 0;
}
