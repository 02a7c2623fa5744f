// The window shell in-process: a real GTK window and WebKitGTK web view (under Xvfb when there is no display).
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "program/app.h"
#include "program/app_context.h"
#include "shell/context_menu.h"
#include "shell/main_loop.h"
#include "shell/run.h"
#include "shell/web_files.h"
#include "shell/window_app.h"
#include "support/wait.h"
#include "support/window_driving.h"

namespace glimbra::shell {
namespace {

namespace fs = std::filesystem;
using glimbra::testing::click_view;
using glimbra::testing::run_js;
using glimbra::testing::run_until;

// A page for the test: its body and the policy it is served with.
struct TestPage {
  // Sent as the response's Content-Type.
  std::string type;
  std::string body;
  // Sent as the Content-Security-Policy header when not empty. An empty policy sends no such
  // header.
  std::string policy;
};

// Allows inline script and connections to thumb:, both of which the strict window policy leaves
// out. It is used by tests that need either.
const char* kLaxPolicy = "default-src 'self'; script-src 'self' 'unsafe-inline'; connect-src 'self' thumb:";

// The policy text the main window is built with, taken from the same app context the program
// builds.
std::string strict_policy() { return security_policy_text(window_policy(build_app_context().policy), {}); }

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the process id, so separate test processes do not share data.
    // Anything left from an earlier run is removed first.
    data_ = fs::temp_directory_path() / ("glimbra-shell-" + std::to_string(getpid()));
    fs::remove_all(data_);
    // The page loads deliver.js, which defines the delivery function events are pushed through. It
    // collects each delivered text in window.__got for the tests to read.
    pages_["/index.html"] = {"text/html",
                             "<!doctype html><html><head><script src=\"/deliver.js\"></script></head>"
                             "<body>test</body></html>",
                             strict_policy()};
    pages_["/deliver.js"] = {
        "text/javascript",
        "window.__got = [];\nwindow.__glimbraDeliver = function (text) { window.__got.push(text); };", ""};
  }
  void TearDown() override {
    // The app is destroyed first, so the view has shut down before its data folder is deleted.
    app_.reset();
    fs::remove_all(data_);
  }

  // Builds the app with the dialog and opener services, a setup hook, window-event logging and a
  // command handler. Every hook writes to the log, so tests can check the order of events.
  Builder test_builder() {
    Builder builder;
    builder.service(Service::dialog).service(Service::opener);
    builder.setup_hook([this](AppHandle& app) -> std::optional<std::string> {
      Window* main = app.window("main");
      GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(app_->web_view("main")));
      // Records whether the top-level window was visible while setup ran, then shows it. The first
      // test expects "no".
      note(std::string("setup visible=") + (gtk_widget_get_visible(toplevel) ? "yes" : "no"));
      main->show();
      return std::nullopt;
    });
    builder.on_window_event([this](AppHandle&, const std::string& label, const WindowEvent& event) {
      if (event.kind == WindowEvent::Kind::close_requested) note("close " + label);
      if (event.kind == WindowEvent::Kind::destroyed) note("destroyed " + label);
    });
    // The test's own command "ping" answers its "echo" argument from a worker thread; "sized" answers, or fails
    // with, a text of "size" letters.
    builder.command_handler([this](AppHandle& app, CommandRequest request) {
      note("command " + request.name);
      if (request.name == "sized") {
        // size defaults to 0 and fail to false when either key is missing from the arguments.
        std::string text(request.args.value("size", size_t{0}), 'x');
        request.reply(request.args.value("fail", false) ? CommandResult::failure(std::move(text))
                                                        : CommandResult::success(std::move(text)));
        return true;
      }
      // Returning false passes the command on, which for an unknown name ends in the "not found"
      // reply.
      if (request.name != "ping") return false;
      // The request is moved into a runtime worker and answered there, so replies sent from
      // another thread are exercised. echo defaults to the string "pong".
      app.runtime().spawn([request = std::move(request)] {
        request.reply(CommandResult::success(request.args.value("echo", Json("pong"))));
      });
      return true;
    });
    return builder;
  }

  void start(Builder builder) {
    std::string error;
    // The responder serves pages_ by path. The app is ready once the view shows the index page at
    // the app origin with readyState complete.
    app_ = WindowApp::build(context_, std::move(builder),
                            {[this](std::string_view path) -> SchemeResponse {
                               auto found = pages_.find(std::string(path));
                               // Unknown paths get a plain-text 404.
                               if (found == pages_.end()) return {404, {{"Content-Type", "text/plain"}}, "not found"};
                               SchemeResponse response{200, {{"Content-Type", found->second.type}}, found->second.body};
                               if (!found->second.policy.empty()) {
                                 response.headers.emplace_back("Content-Security-Policy", found->second.policy);
                               }
                               return response;
                             },
                             data_ / "data", data_ / "cache", false},
                            error);
    ASSERT_TRUE(app_) << error;
    // The callback logs each run event by name. The first test expects "ready" right after the
    // setup line.
    app_->ready([this](AppHandle&, RunEvent event) {
      note(event == RunEvent::ready ? "ready" : event == RunEvent::exit ? "exit" : "exit requested");
    });
    ASSERT_TRUE(run_until([&] {
      return run_js(view(), "return location.origin + ' ' + document.readyState") == "app://localhost complete";
    }));
  }

  WebKitWebView* view() { return app_->web_view("main"); }

  // Puts a document of another origin into the view past its navigation policy, as if one got in anyway.
  bool show_foreign_document() {
    // Handlers can only be blocked by data: the view's policy handler is the one connected without any.
    g_signal_handlers_block_matched(view(), GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                    g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0, nullptr, nullptr,
                                    nullptr);
    // Loads HTML with a base URI on another origin. With the view's policy handler blocked,
    // nothing refuses it, and run_until waits until loading stops at that URI.
    webkit_web_view_load_html(view(), "<html><body>elsewhere</body></html>", "https://example.invalid/");
    return run_until([&] {
      return !webkit_web_view_is_loading(view()) &&
             g_strcmp0(webkit_web_view_get_uri(view()), "https://example.invalid/") == 0;
    });
  }

  // Posts {cmd, args} through the ipc handler of the given script object (window by default) and
  // awaits the answer. Replies come back as JSON text, which is parsed with exceptions off, so bad
  // text becomes a discarded value instead of throwing.
  Json invoke(const std::string& cmd, const Json& args, const std::string& from = "window") {
    Json reply =
        run_js(view(), "return await " + from + ".webkit.messageHandlers.ipc.postMessage({cmd: " + Json(cmd).dump() +
                           ", args: " + args.dump() + "})");
    return reply.is_string() ? Json::parse(reply.get<std::string>(), nullptr, false) : reply;
  }

  // Built once per fixture. The embedded-page test reads its policy.
  AppContext context_ = build_app_context();
  fs::path data_;
  std::map<std::string, TestPage> pages_;
  std::unique_ptr<WindowApp> app_;

  // What the hooks saw, in order; page calls reach the command hook from the runtime's workers.
  void note(std::string line) {
    // The command handler can run on runtime workers while the main thread reads the log, so every
    // access takes the lock.
    std::lock_guard lock(log_mutex_);
    log_.push_back(std::move(line));
  }
  std::vector<std::string> log() {
    // Returns a copy taken under the lock, so callers can iterate over it while workers keep
    // appending.
    std::lock_guard lock(log_mutex_);
    return log_;
  }

 private:
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

TEST_F(ShellTest, SetupRunsFirstWithTheWindowHiddenThenThePageLoadsAndCommandsArrive) {
  start(test_builder());
  // The first two lines fix the order: setup with the window still hidden, then the ready event. A
  // ping then brings its echo back from a worker.
  const std::vector<std::string> started = log();
  ASSERT_GE(started.size(), 2u);
  EXPECT_EQ(started[0], "setup visible=no");
  EXPECT_EQ(started[1], "ready");
  EXPECT_EQ(invoke("ping", {{"echo", 7}}), (Json{{"ok", true}, {"value", 7}}));
  EXPECT_EQ(log().back(), "command ping");
}

TEST_F(ShellTest, AnUnknownCommandAndAShellCallOutsideThePermissionsAreRefused) {
  start(test_builder());
  EXPECT_EQ(invoke("nope", Json::object()), (Json{{"ok", false}, {"error", "Command nope not found"}}));
  // A shell command outside the window's permissions gets "not allowed", which differs from an
  // unknown command's "not found". plugin:app|version is allowed and answers.
  EXPECT_EQ(invoke("plugin:window|set_size", {{"label", "main"}}),
            (Json{{"ok", false}, {"error", "Command plugin:window|set_size not allowed"}}));
  EXPECT_EQ(invoke("plugin:app|version", Json::object()), (Json{{"ok", true}, {"value", "1.0.1"}}));
}

// A message built to be slow to read is refused with the command's argument error, and a call sent right
// after it is answered as usual.
TEST_F(ShellTest, AHostileMessageIsRefusedWhileOtherCallsAnswer) {
  start(test_builder());
  // 200000 keys in one object pass the per-object limit of 100000 named in the error, so the first
  // call is refused. The second call, sent in the same Promise.all, still answers 1.
  const Json replies = run_js(view(),
                              "const post = (message) => window.webkit.messageHandlers.ipc.postMessage(message); "
                              "const args = {}; for (let i = 0; i < 200000; i++) args['k' + i] = 0; "
                              "return await Promise.all([post({cmd: 'ping', args}), "
                              "post({cmd: 'ping', args: {echo: 1}})]);");
  ASSERT_TRUE(replies.is_array() && replies.size() == 2) << replies;
  EXPECT_EQ(Json::parse(replies[0].get<std::string>()),
            (Json{{"ok", false},
                  {"error",
                   "invalid args for command `ping`: the arguments hold more than 100000 keys in one object "
                   "or 1000000 in all"}}));
  EXPECT_EQ(Json::parse(replies[1].get<std::string>()), (Json{{"ok", true}, {"value", 1}}));
}

// WebKit makes the message handler's script object on demand and may collect it later: commands still arrive after
// the page has made garbage enough for full collections.
TEST_F(ShellTest, CommandsStillArriveAfterThePageCollectedItsGarbage) {
  start(test_builder());
  EXPECT_EQ(invoke("ping", {{"echo", 1}}), (Json{{"ok", true}, {"value", 1}}));
  // 20 rounds of 200000 objects make 4000000 objects, enough garbage to force full collections.
  // The ping sent afterwards must still arrive.
  EXPECT_EQ(run_js(view(),
                   "let made = 0;"
                   "for (let round = 0; round < 20; ++round) {"
                   "  const garbage = [];"
                   "  for (let i = 0; i < 200000; ++i) garbage.push({i});"
                   "  made += garbage.length;"
                   "}"
                   "return made"),
            4000000);
  EXPECT_EQ(invoke("ping", {{"echo", 2}}), (Json{{"ok", true}, {"value", 2}}));
}

// A command may keep its request after answering, to go on working. What WebKit lent for the call (the script
// context the page's values live in) must still be let go on the main thread: JavaScriptCore's objects released on a
// worker race the main loop's next use of them.
TEST_F(ShellTest, WhatACallHeldIsLetGoOnTheMainThreadWhenTheCommandKeepsItsRequest) {
  auto let_go = std::make_shared<std::atomic<bool>>(false);
  Builder builder = test_builder();
  // The worker replies and then keeps the request until let_go is set, so what the call borrowed
  // outlives the answer.
  builder.command_handler([let_go](AppHandle& app, CommandRequest request) {
    if (request.name != "keep") return false;
    app.runtime().spawn([request = std::move(request), let_go] {
      request.reply(CommandResult::success(true));
      // wait_until runs on the worker and gives up if the main thread never sets let_go.
      EXPECT_TRUE(glimbra::testing::wait_until([&] { return let_go->load(); }));
    });
    return true;
  });
  start(std::move(builder));
  EXPECT_EQ(invoke("keep", Json::object()), (Json{{"ok", true}, {"value", true}}));

  // The script context of a result is the one the call's values came in while that one is still held.
  struct Context {
    std::atomic<bool> watched = false;
    std::atomic<bool> gone = false;
    std::thread::id gone_on;
  };
  auto context = std::make_shared<Context>();
  webkit_web_view_call_async_javascript_function(
      view(), "return 1", -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The heap-allocated shared_ptr passed as user data is taken back into a unique_ptr, so it
        // is freed on every way out of the callback.
        std::unique_ptr<std::shared_ptr<Context>> watched(static_cast<std::shared_ptr<Context>*>(data));
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        if (!value) return;
        // The weak-ref callback gets its own heap copy of the shared_ptr, freed the same way,
        // because it may run long after this callback has returned.
        g_object_weak_ref(
            G_OBJECT(jsc_value_get_context(value)),
            [](gpointer data, GObject*) {
              std::unique_ptr<std::shared_ptr<Context>> gone(static_cast<std::shared_ptr<Context>*>(data));
              (*gone)->gone_on = std::this_thread::get_id();
              (*gone)->gone = true;
            },
            new std::shared_ptr<Context>(*watched));
        (*watched)->watched = true;
        // Releasing the value leaves the context held by what the kept request borrowed, so it
        // should not go before let_go is set.
        g_object_unref(value);
      },
      new std::shared_ptr<Context>(context));
  // The weak reference must be in place before let_go is set, or the release could pass unseen.
  ASSERT_TRUE(run_until([&] { return context->watched.load(); }));
  let_go->store(true);
  ASSERT_TRUE(run_until([&] { return context->gone.load(); }));
  // The context must be finalized on the test's thread, which is the one driving the main loop.
  EXPECT_EQ(context->gone_on, std::this_thread::get_id());
}

TEST_F(ShellTest, WindowThemeAndBackgroundCallsReachTheWindow) {
  start(test_builder());
  EXPECT_EQ(invoke("plugin:window|set_theme", {{"label", "main"}, {"value", "light"}})["ok"], true);
  EXPECT_EQ(invoke("plugin:window|theme", {{"label", "main"}})["value"], "light");
  EXPECT_EQ(invoke("plugin:window|set_theme", {{"label", "main"}, {"value", "dark"}})["ok"], true);
  EXPECT_EQ(invoke("plugin:window|theme", {{"label", "main"}})["value"], "dark");
  EXPECT_EQ(invoke("plugin:window|set_background_color", {{"label", "main"}, {"color", "#ffffff"}})["ok"], true);
  GdkRGBA background;
  webkit_web_view_get_background_color(view(), &background);
  // "#ffffff" gives a red of exactly 1.0. A colour name such as "white" is refused.
  EXPECT_EQ(background.red, 1.0);
  EXPECT_EQ(invoke("plugin:window|set_background_color", {{"label", "main"}, {"color", "white"}})["ok"], false);

  // Following the system again, a change of the system theme reaches the page as "theme-changed".
  EXPECT_EQ(invoke("plugin:window|set_theme", {{"label", "main"}, {"value", nullptr}})["ok"], true);
  // Setting GTK's theme name to a dark variant is the system change the window follows while no
  // theme is set. The page receives it through its deliver function.
  g_object_set(gtk_settings_get_default(), "gtk-theme-name", "Adwaita-dark", nullptr);
  Json received;
  ASSERT_TRUE(run_until([&] {
    received = run_js(view(), "return window.__got");
    return received.is_array() && !received.empty();
  }));
  EXPECT_EQ(Json::parse(received.back().get<std::string>()), (Json{{"event", "theme-changed"}, {"payload", "dark"}}));
  EXPECT_EQ(invoke("plugin:window|theme", {{"label", "main"}})["value"], "dark");
}

TEST_F(ShellTest, MessagesFromASubFrameOrAnotherOriginAreRefusedAndNeverDispatched) {
  pages_["/index.html"].policy = kLaxPolicy;
  start(test_builder());
  std::string frame =
      "document.body.appendChild(Object.assign(document.createElement('iframe'), {id: 'f'})); "
      "const sub = document.getElementById('f').contentWindow; "
      "return await sub.webkit.messageHandlers.ipc.postMessage({cmd: 'ping', args: {}})";
  // A message posted through a sub-frame's handler object gets an answer with ok set to false.
  Json from_frame = run_js(view(), frame);
  ASSERT_TRUE(from_frame.is_string()) << from_frame;
  EXPECT_EQ(Json::parse(from_frame.get<std::string>())["ok"], false);

  // Navigation away from the app origin is refused outright: once the view has decided, nothing has started, even
  // after a round trip through the page.
  std::vector<std::string> decided;
  const guint decide_policy = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  // The emission hook records only navigation decisions and returns TRUE so it stays installed
  // until it is removed below.
  const gulong hook = g_signal_add_emission_hook(
      decide_policy, 0,
      [](GSignalInvocationHint*, guint, const GValue* values, gpointer data) -> gboolean {
        // values[0] is the view, values[1] the decision and values[2] its type.
        if (WebKitPolicyDecisionType(g_value_get_enum(&values[2])) == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
          auto* decision = WEBKIT_NAVIGATION_POLICY_DECISION(g_value_get_object(&values[1]));
          WebKitURIRequest* request =
              webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(decision));
          static_cast<std::vector<std::string>*>(data)->push_back(webkit_uri_request_get_uri(request));
        }
        return TRUE;
      },
      &decided, nullptr);
  run_js(view(), "location.href = 'https://example.invalid/'; return 1");
  EXPECT_TRUE(run_until([&] { return !decided.empty(); }));
  g_signal_remove_emission_hook(decide_policy, hook);
  // Exactly one navigation was decided, and the view is still on the index page and not loading.
  EXPECT_EQ(decided, std::vector<std::string>{"https://example.invalid/"});
  EXPECT_EQ(run_js(view(), "return location.href"), "app://localhost/index.html");
  EXPECT_FALSE(webkit_web_view_is_loading(view()));
  EXPECT_STREQ(webkit_web_view_get_uri(view()), "app://localhost/index.html");

  // ...and a foreign document that got into the view anyway still cannot call.
  ASSERT_TRUE(show_foreign_document());
  EXPECT_EQ(run_js(view(), "return location.origin + ' ' + document.body.textContent"),
            "https://example.invalid elsewhere");
  // From the foreign document the ping fails, and the log confirms it never reached the command
  // handler.
  EXPECT_EQ(invoke("ping", Json::object())["ok"], false);
  for (const auto& line : log()) EXPECT_NE(line, "command ping");
}

// A large reply, success or failure, is parked deflated for the page to fetch once from its own origin; a small one
// takes the message channel; the policy lets the page fetch the parked replies and nothing else.
TEST_F(ShellTest, ALargeReplyIsFetchedWholeOnceAndASmallOneTakesTheChannel) {
  start(test_builder());
  // 3 << 20 is 3145728 characters, which is large enough to be parked, while 1000 still takes the
  // channel. A parked envelope holds only a fetch token. The fetch gives the deflated JSON once,
  // then 404s. A guessed token of 64 zeros also gets 404, and the page policy blocks fetching any
  // other path.
  const Json got =
      run_js(view(),
             "const post = (args) => window.webkit.messageHandlers.ipc.postMessage({cmd: 'sized', args}); "
             "const inflated = (r) => new Response(r.body.pipeThrough(new DecompressionStream('deflate'))); "
             "const fetched = async (token) => { const r = await fetch('/reply/' + token); "
             "  return [r.status, r.status === 200 ? JSON.parse(await inflated(r).text()) : null]; }; "
             "const shape = (e) => [e.ok, (e.value ?? e.error).length, Object.keys(e).join()]; "
             "const out = {}; "
             "for (const fail of [false, true]) { "
             "  const small = JSON.parse(await post({size: 1000, fail})); "
             "  const parked = JSON.parse(await post({size: 3 << 20, fail})); "
             "  const [status, body] = await fetched(parked.fetch); "
             "  out[fail ? 'failure' : 'success'] = [shape(small), Object.keys(parked), status, "
             "    shape(body), (await fetched(parked.fetch))[0]]; "
             "} "
             "out.guessed = (await fetched('0'.repeat(64)))[0]; "
             "out.other = await fetch('/index.html').then(() => 'fetched', () => 'blocked'); "
             "return out;");
  // Each way: the small reply, the parked one's envelope, the fetch's status and body, and a second fetch.
  EXPECT_EQ(got["success"], Json::parse(R"([[true,1000,"ok,value"],["fetch"],200,[true,3145728,"ok,value"],404])"));
  EXPECT_EQ(got["failure"], Json::parse(R"([[false,1000,"ok,error"],["fetch"],200,[false,3145728,"ok,error"],404])"));
  EXPECT_EQ(got["guessed"], 404);
  EXPECT_EQ(got["other"], "blocked");
}

TEST_F(ShellTest, AParkedReplyCannotBeReadFromAnotherOrigin) {
  start(test_builder());
  // 1 << 20 characters is large enough to be parked, so the reply carries a fetch token.
  const Json parked = invoke("sized", {{"size", 1 << 20}});
  ASSERT_TRUE(parked.contains("fetch")) << parked;
  ASSERT_TRUE(show_foreign_document());
  // From another origin the fetch is refused outright rather than answered with a status.
  EXPECT_EQ(run_js(view(), "return await fetch('app://localhost/reply/" + parked["fetch"].get<std::string>() +
                               "').then((r) => r.status, () => 'refused')"),
            "refused");
}

TEST_F(ShellTest, AnEventFromAWorkerThreadReachesThePageIntactUnderThePolicy) {
  start(test_builder());
  // The payload holds quotes, a closing script tag and the U+2028 and U+2029 separators, all of
  // which need escaping when placed in script. It must arrive equal to what was sent.
  Json payload = {
      {"name", "a \"quoted\" </script><script>alert(1)</script>"}, {"line", "one\u2028two\u2029"}, {"n", 3}};
  // emit is called on a new thread, which is joined before the wait starts.
  std::thread([&] { app_->emit("capture-renamed", payload); }).join();
  Json received;
  ASSERT_TRUE(run_until([&] {
    received = run_js(view(), "return window.__got");
    return received.is_array() && !received.empty();
  }));
  EXPECT_EQ(Json::parse(received[0].get<std::string>()), (Json{{"event", "capture-renamed"}, {"payload", payload}}));
}

TEST_F(ShellTest, ASchemeResponderCalledFromAnotherThreadAnswersOnce) {
  pages_["/index.html"].policy = kLaxPolicy;
  std::atomic<int> requests = 0;
  Builder builder = test_builder();
  // The responder answers twice from a detached thread, but only the first answer reaches the
  // page. The path stays percent-encoded and the query comes without its question mark. The scheme
  // handler runs only once.
  builder.scheme("thumb", [&](AppHandle&, const SchemeRequest& request, const SchemeResponder& respond) {
    ++requests;
    std::thread([request, respond] {
      respond({200,
               {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", "*"}},
               "first " + request.path + " " + request.query});
      respond({200, {{"Content-Type", "text/plain"}}, "second"});
    }).detach();
  });
  start(std::move(builder));
  Json answer = run_js(view(),
                       "const r = await fetch('thumb://localhost/f00d%20x?v=1-2&size=grid'); "
                       "return [r.status, await r.text()]");
  EXPECT_EQ(answer, (Json{200, "first f00d%20x v=1-2&size=grid"}));
  EXPECT_EQ(requests.load(), 1);
}

TEST_F(ShellTest, ThePolicyBlocksInlineScriptsAndAllowsTheProgramsOwn) {
  pages_["/index.html"].body =
      "<!doctype html><html><head><script src=\"/deliver.js\"></script>"
      "<script>window.inlineRan = true;</script></head><body></body></html>";
  start(test_builder());
  // The inline script never ran, while the script file from the page's own origin did.
  EXPECT_EQ(run_js(view(), "return [typeof window.inlineRan, typeof window.__glimbraDeliver]"),
            (Json{"undefined", "function"}));
}

TEST_F(ShellTest, TheEmbeddedPageIsServedFromTheAppOrigin) {
  // Serves the embedded web files under the page policy, as the program does, instead of pages_.
  std::string policy = page_policy(context_.policy);
  pages_.clear();
  std::string error;
  app_ =
      WindowApp::build(context_, test_builder(),
                       {[policy](std::string_view path) { return serve_web_file(embedded_web_files(), path, policy); },
                        data_ / "data", data_ / "cache", false},
                       error);
  ASSERT_TRUE(app_);
  app_->ready(nullptr);
  // The module bundle runs under the policy with its digest and renders into #root.
  ASSERT_TRUE(run_until(
      [&] { return run_js(view(), "return document.getElementById('root').childElementCount > 0") == true; }));
  EXPECT_EQ(run_js(view(), "return [document.title, document.documentElement.dataset.theme]"),
            (Json{"Glimbra Pro", "dark"}));
}

TEST(ContextMenuFilter, KeepsTheEditingEntriesWithSeparatorsOnlyBetweenThem) {
  using E = MenuEntry;
  const E s = E::separator, edit = E::edit, other = E::other;
  struct Case {
    std::vector<E> menu;
    std::vector<bool> kept;
  };
  // A separator is kept only when editing entries lie before and after it, not counting other
  // entries, and only the first of a run is kept. So in {s, edit, s, s, other, edit, s}, both
  // edits and the first s after the first edit remain.
  const std::vector<Case> cases = {
      {{s, edit, s, s, other, edit, s}, {false, true, true, false, false, true, false}},
      {{s, s, edit}, {false, false, true}},
      {{edit, s, other}, {true, false, false}},
      {{other, s, other}, {false, false, false}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(kept_menu_entries(c.menu), c.kept);
}

// The popup menu WebKit shows, if any.
GtkWidget* shown_menu() {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* link = windows; link; link = link->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(link->data));
    // A visible toplevel whose child is a GtkMenu is the popup. If there are several, the last one
    // found wins.
    if (gtk_widget_get_visible(GTK_WIDGET(link->data)) && child && GTK_IS_MENU(child)) found = child;
  }
  // Only the list is freed. GTK keeps owning the windows in it.
  g_list_free(windows);
  return found;
}

// The labels of a shown menu's items, with whether each can be chosen.
std::map<std::string, bool> menu_labels(GtkWidget* menu) {
  std::map<std::string, bool> labels;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* link = children; link; link = link->next) {
    // Separators are skipped, and an item without a label is stored under the empty string.
    if (!GTK_IS_MENU_ITEM(link->data) || GTK_IS_SEPARATOR_MENU_ITEM(link->data)) continue;
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(link->data));
    labels[label ? label : ""] = gtk_widget_get_sensitive(GTK_WIDGET(link->data));
  }
  g_list_free(children);
  return labels;
}

// Returns the last menu item whose label equals wanted, or null when none does.
GtkMenuItem* menu_item_labelled(GtkWidget* menu, const std::string& wanted) {
  GtkMenuItem* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* link = children; link; link = link->next) {
    if (!GTK_IS_MENU_ITEM(link->data)) continue;
    const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(link->data));
    if (label && wanted == label) found = GTK_MENU_ITEM(link->data);
  }
  g_list_free(children);
  return found;
}

TEST_F(ShellTest, ARightClickOnPlainTextShowsNoMenuAndATextFieldOnlyEditingInThePagesWords) {
  pages_["/index.html"].body =
      "<!doctype html><html><body><p id=\"plain\">Plain text to click on</p><input id=\"field\" value=\"words\"></body>"
      "</html>";
  start(test_builder());
  // Waits until the view is mapped, so clicks at page coordinates land on it.
  ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(view())); }));
  // Runs only when the filter left something to show; records what that is.
  std::vector<WebKitContextMenuAction> offered;
  g_signal_connect_after(
      view(), "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                     std::vector<WebKitContextMenuAction>* seen) -> gboolean {
        for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
          seen->push_back(webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
        }
        return FALSE;
      }),
      &offered);
  int requests = 0;
  guint signal = g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW);
  // The emission hook counts every context-menu request, including those the filter then empties.
  gulong hook = g_signal_add_emission_hook(
      signal, 0,
      [](GSignalInvocationHint*, guint, const GValue*, gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return TRUE;
      },
      &requests, nullptr);
  auto centre_of = [&](const std::string& id) {
    Json box = run_js(view(), "const r = document.getElementById('" + id +
                                  "').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]");
    return std::pair<double, double>{box[0].get<double>(), box[1].get<double>()};
  };

  auto [text_x, text_y] = centre_of("plain");
  click_view(view(), text_x, text_y, 3);
  ASSERT_TRUE(run_until([&] { return requests == 1; }));
  // One more loop iteration gives a menu the chance to appear if one were going to.
  g_main_context_iteration(nullptr, FALSE);
  EXPECT_EQ(shown_menu(), nullptr);
  EXPECT_TRUE(offered.empty());

  auto [field_x, field_y] = centre_of("field");
  click_view(view(), field_x, field_y, 3);
  ASSERT_TRUE(run_until([&] { return shown_menu() != nullptr; }));
  g_signal_remove_emission_hook(signal, hook);
  gtk_menu_shell_cancel(GTK_MENU_SHELL(shown_menu()));
  EXPECT_EQ(requests, 2);
  ASSERT_FALSE(offered.empty());
  for (auto action : offered) {
    EXPECT_TRUE(action == WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION || action == WEBKIT_CONTEXT_MENU_ACTION_CUT ||
                action == WEBKIT_CONTEXT_MENU_ACTION_COPY || action == WEBKIT_CONTEXT_MENU_ACTION_PASTE ||
                action == WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT ||
                action == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL || action == WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI)
        << action;
  }
  EXPECT_NE(std::find(offered.begin(), offered.end(), WEBKIT_CONTEXT_MENU_ACTION_PASTE), offered.end());
  ASSERT_TRUE(run_until([&] { return shown_menu() == nullptr; }));

  // WebKit words the menu in the language the system had when the view started; the page gives its own words.
  const Json labels = {{"cut", "Ausschneiden"},
                       {"copy", "Kopieren"},
                       {"paste", "Einfügen"},
                       {"pasteAsPlainText", "Als reinen Text einfügen"},
                       {"selectAll", "Alles auswählen"},
                       {"insertEmoji", "Emoji einfügen"}};
  // The page supplies its own words for the six editing entries, and the command answers null.
  EXPECT_EQ(invoke("plugin:window|set_edit_menu_labels", {{"label", "main"}, {"labels", labels}}),
            (Json{{"ok", true}, {"value", nullptr}}));
  std::vector<std::string> ours;
  for (const auto& [entry, label] : labels.items()) ours.push_back(label.get<std::string>());

  // Captures the field's centre by value and right-clicks there, failing the check if no menu
  // appears.
  const auto open_menu = [&, x = field_x, y = field_y] {
    click_view(view(), x, y, 3);
    EXPECT_TRUE(run_until([&] { return shown_menu() != nullptr; }));
    return shown_menu();
  };
  // Nothing selected: Cut and Copy are shown but cannot be chosen, as WebKit's own entries are.
  run_js(view(), "const f = document.getElementById('field'); f.focus(); f.setSelectionRange(0, 0)");
  // The field is focused with an empty selection, so Cut and Copy have nothing to act on.
  GtkWidget* menu = open_menu();
  ASSERT_TRUE(menu);
  std::map<std::string, bool> shown = menu_labels(menu);
  // Every shown label must be one of the page's words, so none of WebKit's own wording shows
  // through.
  for (const auto& [label, sensitive] : shown) {
    EXPECT_NE(std::find(ours.begin(), ours.end(), label), ours.end()) << label;
  }
  ASSERT_TRUE(shown.contains("Ausschneiden") && shown.contains("Kopieren") && shown.contains("Einfügen"));
  EXPECT_FALSE(shown["Ausschneiden"]);
  EXPECT_FALSE(shown["Kopieren"]);

  // Chosen, the relabelled entry does what WebKit's did.
  GtkMenuItem* select_all = menu_item_labelled(menu, "Alles auswählen");
  ASSERT_TRUE(select_all);
  // Activating the relabelled Select All must select the whole field: 0 to 5, the length of
  // "words".
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), GTK_WIDGET(select_all), TRUE);
  EXPECT_TRUE(run_until([&] {
    return run_js(view(), "const f = document.getElementById('field'); return [f.selectionStart, f.selectionEnd]") ==
           Json({0, 5});
  }));
  ASSERT_TRUE(run_until([&] { return shown_menu() == nullptr; }));

  // With the text selected, Cut and Copy can be chosen.
  menu = open_menu();
  ASSERT_TRUE(menu);
  shown = menu_labels(menu);
  EXPECT_TRUE(shown["Ausschneiden"]);
  EXPECT_TRUE(shown["Kopieren"]);
  gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
}

// X numbers the mouse's side buttons 8 and 9 and WebKitGTK drops them; the page gets them as the DOM's back and
// forward buttons (3 and 4) at the element under the pointer, and the view does not move through its history.
TEST_F(ShellTest, TheMouseSideButtonsReachThePageAsTheBackAndForwardButtons) {
  pages_["/index.html"].body =
      "<!doctype html><html><head><script src=\"/buttons.js\"></script></head>"
      "<body><p id=\"target\" style=\"padding: 40px\">Back and forth</p></body></html>";
  // Logs each mousedown and mouseup with its DOM button number and the id of its target.
  pages_["/buttons.js"] = {"text/javascript",
                           "window.__buttons = [];\n"
                           "for (const type of ['mousedown', 'mouseup']) window.addEventListener(type, (event) =>\n"
                           "  window.__buttons.push(`${type} ${event.button} ${event.target.id}`));",
                           ""};
  start(test_builder());
  ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(view())); }));
  // A pushed history entry gives the view somewhere to go back from, so a back navigation would
  // change the path checked at the end.
  run_js(view(), "history.pushState({}, '', '/pushed')");
  Json box = run_js(view(),
                    "const r = document.getElementById('target').getBoundingClientRect(); "
                    "return [r.x + r.width / 2, r.y + r.height / 2]");
  const double x = box[0].get<double>(), y = box[1].get<double>();
  // The side buttons come through script and a plain click through WebKit's input: one kind at a time keeps the
  // order fixed.
  const std::vector<std::pair<std::vector<unsigned>, std::vector<std::string>>> steps = {
      {{8, 9}, {"mousedown 3 target", "mouseup 3 target", "mousedown 4 target", "mouseup 4 target"}},
      {{1}, {"mousedown 0 target", "mouseup 0 target"}},
  };
  std::vector<std::string> expected;
  Json seen;
  // expected grows step by step, and each wait lasts until the log holds at least that many lines.
  for (const auto& [buttons, events] : steps) {
    for (unsigned button : buttons) click_view(view(), x, y, button);
    expected.insert(expected.end(), events.begin(), events.end());
    EXPECT_TRUE(run_until([&] {
      seen = run_js(view(), "return window.__buttons");
      return seen.size() >= expected.size();
    })) << seen;
  }
  EXPECT_EQ(seen, Json(expected));
  // The view is still on /pushed, so the side buttons did not navigate.
  EXPECT_EQ(run_js(view(), "return location.pathname"), "/pushed");
}

TEST_F(ShellTest, ClosingTheWindowPassesTheExitEventsAndTearsTheViewDown) {
  start(test_builder());
  app_->close_all_windows();
  ASSERT_TRUE(run_until([&] { return app_->finished(); }));
  const std::vector<std::string> seen = log();
  ASSERT_GE(seen.size(), 3u);
  // The last three lines come in order: the window destroyed, then exit requested, then exit.
  EXPECT_EQ(seen[seen.size() - 3], "destroyed main");
  EXPECT_EQ(seen[seen.size() - 2], "exit requested");
  EXPECT_EQ(seen.back(), "exit");
  EXPECT_EQ(app_->window("main"), nullptr);
}

TEST_F(ShellTest, AFailedSetupEndsStartUpWithItsText) {
  // The threadsafe style runs the death test by re-executing the test binary, which suits a
  // process that already has GTK and worker threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Builder builder;
  builder.setup_hook([](AppHandle&) { return std::optional<std::string>("unknown path"); });
  // A setup hook that returns text ends start-up with exit code 101 and exactly that message on
  // stderr.
  EXPECT_EXIT(start(std::move(builder)), ::testing::ExitedWithCode(101),
              "^Failed to setup app: error encountered during setup hook: unknown path\n$");
}

// Writes or reads local storage in a fresh process, as one run of the program; started by the test below.
TEST_F(ShellTest, DISABLED_LocalStoragePhase) {
  const char* phase = std::getenv("GLIMBRA_TEST_PHASE");
  const char* folder = std::getenv("GLIMBRA_TEST_DATA");
  // Both variables are set by LocalStorage.SurvivesARestartOfTheProgram. Run alone, this test
  // fails at this check.
  ASSERT_TRUE(phase && folder);
  data_ = folder;
  pages_["/index.html"].policy = kLaxPolicy;
  start(test_builder());
  if (std::string(phase) == "write") {
    // The stored value holds U+2028, so the restart must keep an unusual character intact.
    run_js(view(), "localStorage.setItem('appearancePreference', 'light \u2028 kept'); return 1");
  } else {
    std::printf("STORED %s\n", run_js(view(), "return localStorage.getItem('appearancePreference')").dump().c_str());
  }
  app_->close_all_windows();
  ASSERT_TRUE(run_until([&] { return app_->finished(); }));
  app_->shut_down();
  // data_ is pointed elsewhere so TearDown does not delete the folder the next phase reads.
  data_ = fs::temp_directory_path() / "glimbra-shell-unused";
}

TEST(LocalStorage, SurvivesARestartOfTheProgram) {
  fs::path folder = fs::temp_directory_path() / ("glimbra-ls-" + std::to_string(getpid()));
  fs::remove_all(folder);
  auto phase = [&](const char* name) {
    // Runs this same binary through /proc/self/exe with only the disabled phase selected, passing
    // the phase and folder in the environment. stderr is joined to stdout, so a failure shows the
    // child's output.
    std::string command = "GLIMBRA_TEST_PHASE=" + std::string(name) + " GLIMBRA_TEST_DATA='" + folder.string() + "' '" +
                          fs::read_symlink("/proc/self/exe").string() +
                          "' --gtest_also_run_disabled_tests --gtest_filter=ShellTest.DISABLED_LocalStoragePhase 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int status = pipe ? pclose(pipe) : -1;
    EXPECT_EQ(status, 0) << output;
    return output;
  };
  // Writing and reading happen in two separate processes. The reading run must print the stored
  // value as JSON.
  phase("write");
  std::string output = phase("read");
  EXPECT_NE(output.find("STORED \"light \u2028 kept\""), std::string::npos) << output;
  fs::remove_all(folder);
}

TEST(Run, SigtermAndSigintCloseTheWindowThroughTheExitPath) {
  for (int signal_number : {SIGTERM, SIGINT}) {
    fs::path home = fs::temp_directory_path() / ("glimbra-run-" + std::to_string(getpid()));
    fs::remove_all(home);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child sets the XDG data, cache and config folders under home, then runs the real
      // program.
      setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
      setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
      execl(GLIMBRA_BINARY, GLIMBRA_BINARY, nullptr);
      // _exit reports a failed exec with 127 without running the parent's exit handlers in the
      // child.
      _exit(127);
    }
    // The web view's storage appears once the window is up and loading the page.
    fs::path storage = home / "data" / "com.glimapp.GlimbraPro" / "webview";
    // The signal is sent only once the storage folder exists, so it reaches a program that has a
    // window up.
    EXPECT_TRUE(glimbra::testing::wait_until([&] { return fs::exists(storage); }));
    kill(child, signal_number);
    int status = 0;
    waitpid(child, &status, 0);
    // Either signal must end the program normally with status 0, not kill it by the signal.
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::remove_all(home);
  }
}

TEST(Run, WithoutADisplayTheProgramEndsWithTheBuildFailureText) {
  // Unsetting both DISPLAY and WAYLAND_DISPLAY leaves GTK no display. The program must exit with
  // 101, and its output must begin with the build-failure text.
  std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(GLIMBRA_BINARY) + "' 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[1024];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) output += buffer;
  int status = pclose(pipe);
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(output.rfind("error while building Glimbra Pro: ", 0), 0u) << output;
}

}  // namespace
}  // namespace glimbra::shell
