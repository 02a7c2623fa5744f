// Driving a window test from its own thread: running the GTK main loop until a condition holds, and running
// script in the page.
#pragma once

#include <functional>
#include <string>

#include "base/json.h"

typedef struct _WebKitWebView WebKitWebView;

namespace glimbra::testing {

// Runs the main loop until `done` holds; false when the tests' patience runs out first.
bool run_until(const std::function<bool()>& done);

// Runs `body` as an async function in the page's main frame and returns its result as JSON.
Json run_js(WebKitWebView* view, const std::string& body);

}  // namespace glimbra::testing
