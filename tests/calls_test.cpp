// Routing of the page's calls and the once-only answers, without any window.
#include "shell/calls.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "ipc/dispatch.h"
#include "shell/main_loop.h"
#include "support/wait.h"
#include "support/window_driving.h"

namespace glimbra::shell {
namespace {

// An AppHandle with no windows: window returns nullptr for any label and emit drops what it is
// given, so routing runs without any UI.
class NoWindowApp : public AppHandle {
 public:
  void emit(const std::string&, const Json&) override {}
  Window* window(const std::string&) override { return nullptr; }
  Runtime& runtime() override { return runtime_; }

 private:
  Runtime runtime_{2};
};

TEST(AnswerOnce, TheFirstCallFromAnyThreadIsDeliveredOnceOnTheMainThread) {
  std::vector<int> delivered;
  std::thread::id main_thread = std::this_thread::get_id(), delivered_on;
  {
    // The second argument, -1, is the value delivered when no call ever answers, as the third test
    // shows.
    auto answer = answer_once_on_main<int>(
        [&](int value) {
          delivered.push_back(value);
          delivered_on = std::this_thread::get_id();
        },
        -1);
    // Copies of one answer are called from two threads in turn and then from the main thread; only
    // the first value, 1, goes out.
    std::thread first([answer] { answer(1); });
    first.join();
    std::thread second([answer] { answer(2); });
    second.join();
    answer(3);
  }
  // Delivery is queued to the main loop; draining it runs the callback here, on the test's own
  // thread.
  drain_main_loop();
  EXPECT_EQ(delivered, std::vector<int>{1});
  EXPECT_EQ(delivered_on, main_thread);
}

// What the answer holds (the page's script context, WebKit's reply) may be let go on the main thread only, even when
// the thread that answered drops the last copy after the answer went out.
TEST(AnswerOnce, WhatTheAnswerHoldsIsLetGoOnTheMainThread) {
  const std::thread::id main_thread = std::this_thread::get_id();
  std::thread::id let_go_on;
  std::atomic<bool> delivered = false, main_is_done = false;
  std::function<void(int)> answer;
  {
    // The deleter notes the thread that frees the held value, which the answer's callback keeps
    // alive.
    std::shared_ptr<int> held(new int(0), [&](const int* gone) {
      let_go_on = std::this_thread::get_id();
      delete gone;
    });
    // Once this block ends, the answer's callback holds the only reference to held.
    answer = answer_once_on_main<int>([held, &delivered](int) { delivered = true; }, -1);
  }
  // The worker keeps its copy until the main loop has run the answer and let go of everything it had of it.
  std::thread worker([answer = std::move(answer), &main_is_done]() mutable {
    answer(1);
    ASSERT_TRUE(glimbra::testing::wait_until([&] { return main_is_done.load(); }));
    answer = nullptr;
  });
  // Runs the main loop until the delivery is done, then lets the worker drop its copy.
  EXPECT_TRUE(glimbra::testing::run_until([&] { return delivered.load(); }));
  main_is_done = true;
  worker.join();
  // Any release handed back to the main loop runs here, before the thread is checked.
  drain_main_loop();
  EXPECT_EQ(let_go_on, main_thread);
}

TEST(AnswerOnce, AnAnswerThatNeverComesIsReplacedWhenTheLastHolderLetsGo) {
  std::vector<int> delivered;
  // The answer is captured by a thread that never calls it; when the thread's lambda is destroyed
  // the last holder goes and the fallback -1 is delivered.
  std::thread([answer = answer_once_on_main<int>([&](int value) { delivered.push_back(value); }, -1)] {}).join();
  drain_main_loop();
  EXPECT_EQ(delivered, std::vector<int>{-1});
}

struct Routed {
  std::vector<std::string> commands;
  std::vector<std::string> shell_calls;
  std::optional<CommandResult> answer;
};

// Routes one call with a fixed table: three permitted shell calls, with only the dialog service
// enabled. The command handler records the name and arguments and replies only when told the
// command is known; returning false marks it unknown.
Routed route(const std::string& name, Json args, bool known_command = false) {
  NoWindowApp app;
  Routed routed;
  std::vector<std::string> permissions = {"plugin:app|version", "plugin:dialog|open",
                                          "plugin:opener|reveal_item_in_dir"};
  std::set<Service> services = {Service::dialog};
  CommandHandler command = [&](AppHandle&, const CommandRequest& request) {
    routed.commands.push_back(request.name + " " + request.args.dump());
    if (known_command) request.reply(CommandResult::success(true));
    return known_command;
  };
  CallRouting routing{&permissions, &services, &command,
                      [&](const std::string& call, const Json&, const CommandReply& reply) {
                        routed.shell_calls.push_back(call);
                        reply(CommandResult::success(nullptr));
                      }};
  route_page_call(app, routing, name, std::move(args),
                  [&](CommandResult result) { routed.answer = std::move(result); });
  return routed;
}

TEST(RoutePageCall, ShellCallsNeedAPermissionAndTheirService) {
  struct Case {
    const char* name;
    bool reaches_shell;
  };
  // Names must match a permission exactly, so a bare prefix or a trailing space fails;
  // reveal_item_in_dir is permitted but its service is not among those enabled, so it is refused
  // like window|close.
  for (auto [name, reaches_shell] :
       {Case{"plugin:app|version", true}, Case{"plugin:dialog|open", true},
        Case{"plugin:opener|reveal_item_in_dir", false}, Case{"plugin:window|close", false}, Case{"plugin:", false},
        Case{"plugin:dialog|open ", false}}) {
    Routed routed = route(name, Json::object());
    ASSERT_TRUE(routed.answer) << name;
    EXPECT_EQ(routed.shell_calls.size(), reaches_shell ? 1u : 0u) << name;
    if (!reaches_shell) {
      EXPECT_EQ(routed.answer->error, "Command " + std::string(name) + " not allowed");
    }
    // Shell calls, allowed or not, never reach the command handler.
    EXPECT_TRUE(routed.commands.empty());
  }
}

TEST(RoutePageCall, CommandsGoToTheHandlerAndUnknownOnesAreNamed) {
  // A null argument reaches the handler as an empty object; a handler returning false yields the
  // not found error.
  Routed unknown = route("nope", nullptr);
  EXPECT_EQ(unknown.commands, std::vector<std::string>{"nope {}"});
  EXPECT_EQ(unknown.answer->error, "Command nope not found");
  Routed known = route("library_open", {{"a", 1}}, true);
  EXPECT_TRUE(known.answer->ok);
  // Arguments that are not an object are refused before the handler sees them.
  Routed not_an_object = route("library_open", Json::array({1}), true);
  EXPECT_TRUE(not_an_object.commands.empty());
  EXPECT_FALSE(not_an_object.answer->ok);
}

TEST(Envelope, CarriesTheValueOrTheErrorAndNeverInvalidText) {
  EXPECT_EQ(envelope_text(CommandResult::success({{"a", 1}})), R"({"ok":true,"value":{"a":1}})");
  // Quotes in the error are escaped while the curly apostrophe passes through as UTF-8.
  EXPECT_EQ(envelope_text(CommandResult::failure("Can’t \"do\" it")),
            "{\"ok\":false,\"error\":\"Can’t \\\"do\\\" it\"}");
  // An invalid byte in a value becomes U+FFFD, keeping the envelope valid text.
  EXPECT_EQ(envelope_text(CommandResult::success(std::string("bad \xff byte"))),
            "{\"ok\":true,\"value\":\"bad \xEF\xBF\xBD byte\"}");
  // success_text is taken as ready JSON and spliced in as the value, not quoted as a string.
  EXPECT_EQ(envelope_text(CommandResult::success_text(R"({"a":[1,"b"]})")), R"({"ok":true,"value":{"a":[1,"b"]}})");
}

TEST(EnvelopeReply, TheFirstAnswerArrivesOnTheMainThreadAsItsEnvelope) {
  Runtime runtime{1};
  std::vector<std::string> sent;
  std::thread::id main_thread = std::this_thread::get_id(), sent_on;
  {
    CommandReply reply = envelope_reply(runtime, [&](std::string text) {
      sent.push_back(std::move(text));
      sent_on = std::this_thread::get_id();
    });
    // A 3 MiB reply from another thread wins; the later failure from the main thread is dropped.
    std::thread([reply] { reply(CommandResult::success_text(std::string(3 << 20, ' ') + "1")); }).join();
    reply(CommandResult::failure("late"));
  }
  drain_main_loop();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent_on, main_thread);
  // The wrapper adds 19 characters before the value and 1 after it, and the value ends in one "1":
  // 3 << 20 spaces plus 21.
  EXPECT_EQ(sent[0].size(), (3u << 20) + 21);
  // The value's spaces are kept as given, not reformatted.
  EXPECT_TRUE(sent[0].starts_with(R"({"ok":true,"value":   )") && sent[0].ends_with(" 1}"));

  std::vector<std::string> unanswered;
  {
    // Dropping the last copy without replying sends the fixed error envelope once the main loop
    // runs.
    CommandReply dropped = envelope_reply(runtime, [&](std::string text) { unanswered.push_back(std::move(text)); });
  }
  drain_main_loop();
  EXPECT_EQ(unanswered, std::vector<std::string>{R"({"ok":false,"error":"The command ended without an answer"})"});
}

}  // namespace
}  // namespace glimbra::shell
