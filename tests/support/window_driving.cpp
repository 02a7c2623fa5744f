#include "support/window_driving.h"

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>

#include "support/wait.h"

namespace glimbra::testing {

using Clock = std::chrono::steady_clock;

// Runs the main loop until `done` holds; false when the tests' patience runs out first.
bool run_until(const std::function<bool()>& done) {
  const auto deadline = Clock::now() + kPatience;
  // Wakes the loop now and then, so the condition is looked at again even when no event comes.
  const guint tick = g_timeout_add(
      5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = done();
  while (!held && Clock::now() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(tick);
  return held;
}

// Runs `body` as an async function in the page's main frame and returns its result as JSON.
Json run_js(WebKitWebView* view, const std::string& body) {
  struct Outcome {
    bool done = false;
    Json value;
  };
  // Shared with the callback, which may come after a timed-out wait has returned.
  auto outcome = std::make_shared<Outcome>();
  webkit_web_view_call_async_javascript_function(
      view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::shared_ptr<Outcome>> holder(static_cast<std::shared_ptr<Outcome>*>(data));
        Outcome& outcome = **holder;
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) {
          char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
          outcome.value = json ? Json::parse(json, nullptr, false) : Json(nullptr);
          g_free(json);
          g_object_unref(value);
        } else {
          outcome.value = Json{{"jsError", error ? error->message : "?"}};
          g_clear_error(&error);
        }
        outcome.done = true;
      },
      new std::shared_ptr<Outcome>(outcome));
  EXPECT_TRUE(run_until([&] { return outcome->done; })) << body;
  return outcome->value;
}

}  // namespace glimbra::testing
