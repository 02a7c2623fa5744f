// What the back end exchanges with its host (the window shell or the test bridge): commands, events, scheme requests.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace glimbra {

// The outcome of one command: a JSON value, or one English sentence that the page translates.
// Its implicit destructor and moves cannot throw (Json's are noexcept); clang-tidy 14 reads past a callee's noexcept.
struct CommandResult {  // NOLINT(bugprone-exception-escape)
  bool ok = true;
  Json value;
  std::string error;
  // The value already written as compact JSON text, in place of `value`: a reply too large to build as a tree
  // first (the library's snapshot) is written in one pass.
  std::string value_text;

  static CommandResult success(Json value) { return {true, std::move(value), {}, {}}; }
  static CommandResult success_text(std::string text) { return {true, nullptr, {}, std::move(text)}; }
  static CommandResult failure(std::string_view text) { return {false, nullptr, std::string(text), {}}; }
};

// Answers one command. The host guarantees that only the first call counts; it may be called from any thread.
using CommandReply = std::function<void(CommandResult)>;

struct CommandRequest {
  std::string name;
  Json args;  // the JSON object the page sent (an object; missing arguments are checked by the command)
  CommandReply reply;
};

// Sends a named event with its payload to the page. Callable from any thread; never blocks on the page.
using EventEmitter = std::function<void(const std::string& name, const Json& payload)>;

// One request on a custom scheme (thumb://localhost/<path>?<query>, or the test bridge's /thumb/<path>?<query>).
struct SchemeRequest {
  std::string method;  // "GET"
  std::string path;    // without the leading "/" and without the query, still percent-encoded
  std::string query;   // without the "?"
  std::string webview_label;
};

struct SchemeResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// Answers one scheme request. Only the first call counts; callable from any thread.
using SchemeResponder = std::function<void(SchemeResponse)>;

}  // namespace glimbra
