#include "shell/test_bridge.h"

#include <libsoup/soup.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/fatal.h"
#include "ipc/call_text.h"
#include "platform/random.h"
#include "shell/calls.h"
#include "shell/main_loop.h"
#include "shell/web_files.h"

namespace glimbra::shell {

namespace {

// Requests answered at once; more are refused until some finish. Browser tests make a handful at a time.
constexpr size_t kMaxOpenRequests = 256;
// Event streams kept open; a new one beyond this ends the oldest, which its client may have left long ago.
constexpr size_t kMaxEventStreams = 16;

void respond(SoupServerMessage* message, int status, const char* type, const std::string& body) {
  soup_server_message_set_status(message, static_cast<guint>(status), nullptr);
  soup_server_message_set_response(message, type, SOUP_MEMORY_COPY, body.data(), body.size());
}

void respond_scheme(SoupServerMessage* message, const SchemeResponse& response) {
  std::string type = "application/octet-stream";
  auto headers = soup_server_message_get_response_headers(message);
  for (const auto& [name, value] : response.headers) {
    if (name == "Content-Type") {
      type = value;
    } else {
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
  }
  respond(message, response.status, type.c_str(), response.body);
}

void respond_envelope(SoupServerMessage* message, const CommandResult& result) {
  respond(message, 200, "application/json", envelope_text(result));
}

// Answers with the text itself, not a copy: the body holds it until the server has sent it.
void respond_json(SoupServerMessage* message, std::string text) {
  auto* held = new std::string(std::move(text));
  const BytesPtr body(g_bytes_new_with_free_func(
      held->data(), held->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, held));
  soup_server_message_set_status(message, 200, nullptr);
  soup_message_headers_set_content_type(soup_server_message_get_response_headers(message), "application/json", nullptr);
  soup_message_body_append_bytes(soup_server_message_get_response_body(message), body.get());
}

// Tells the page it runs behind the bridge: the page looks for this tag in its head.
std::string mark_bridge_transport(std::string html) {
  auto head = html.find("<head>");
  if (head != std::string::npos) {
    html.insert(head + 6, "\n    <meta name=\"glimbra-transport\" content=\"bridge\" />");
  }
  return html;
}

std::string body_text(SoupServerMessage* message) {
  const BytesPtr body(soup_message_body_flatten(soup_server_message_get_request_body(message)));
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(body.get(), &size));
  return std::string(data ? data : "", size);
}

// The request's path, percent-decoded.
std::string decoded_path(SoupServerMessage* message) {
  const CharsPtr decoded(g_uri_unescape_string(g_uri_get_path(soup_server_message_get_uri(message)), nullptr));
  return decoded ? decoded.get() : "";
}

// Answers a request whose body is not wanted: what arrives of it from now on is dropped as it comes, and what
// was kept of it already is let go.
void drop_body(SoupServerMessage* message) {
  SoupMessageBody* body = soup_server_message_get_request_body(message);
  soup_message_body_set_accumulate(body, FALSE);
  soup_message_body_truncate(body);
}

bool token_matches(SoupServerMessage* message, const std::string& token) {
  const char* given = soup_message_headers_get_one(soup_server_message_get_request_headers(message), "X-Glimbra-Token");
  return given && std::strlen(given) == token.size() && sodium_memcmp(given, token.data(), token.size()) == 0;
}

// Keeps a message alive and paused until its answer arrives on the main loop.
std::function<void(std::function<void(SoupServerMessage*)>)> hold(SoupServerMessage* message) {
  std::shared_ptr<SoupServerMessage> held(add_ref(message).release(), FreeWith<g_object_unref>{});
  soup_server_message_pause(message);
  return [held = std::move(held)](const std::function<void(SoupServerMessage*)>& answer) {
    answer(held.get());
    soup_server_message_unpause(held.get());
  };
}

}  // namespace

TestBridge::TestBridge(const AppContext& context, Builder builder, std::string html_policy)
    : context_(context),
      builder_(std::move(builder)),
      html_policy_(std::move(html_policy)),
      token_(platform::random_hex_token(24)) {}

TestBridge::~TestBridge() {
  listener_.reset();
  if (server_) {
    soup_server_disconnect(server_.get());
    server_.reset();
  }
}

int TestBridge::run(RunEventHandler run_event) {
  run_event_ = std::move(run_event);
  if (builder_.setup) {
    if (auto error = builder_.setup(*this))
      fatal("Failed to setup app: error encountered during setup hook: " + *error);
  }
  server_.reset(soup_server_new("server-header", "glimbra-test-bridge", nullptr));
  soup_server_add_early_handler(
      server_.get(), nullptr,
      [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
        static_cast<TestBridge*>(self)->screen(message);
      },
      this, nullptr);
  soup_server_add_handler(
      server_.get(), nullptr,
      [](SoupServer*, SoupServerMessage* message, const char*, GHashTable*, gpointer self) {
        static_cast<TestBridge*>(self)->handle(message);
      },
      this, nullptr);
  std::string error;
  listener_ = BridgeListener::listen(server_.get(), error);
  if (!listener_) fatal("error while building Glimbra Pro: " + error);
  std::printf("GLIMBRA_TEST_BRIDGE http://127.0.0.1:%d %s\n", listener_->port(), token_.c_str());
  std::fflush(stdout);
  if (run_event_) run_event_(*this, RunEvent::ready);
  while (!finished_) g_main_context_iteration(nullptr, TRUE);
  return 0;
}

void TestBridge::close_all_windows() {
  if (closing_) return;
  closing_ = true;
  if (builder_.window_event) builder_.window_event(*this, "main", {WindowEvent::Kind::close_requested});
  if (builder_.window_event) builder_.window_event(*this, "main", {WindowEvent::Kind::destroyed});
  if (run_event_) {
    run_event_(*this, RunEvent::exit_requested);
    run_event_(*this, RunEvent::exit);
  }
  post_to_main([this] { finished_ = true; });
}

void TestBridge::emit(const std::string& name, const Json& payload) {
  std::string chunk = "data: " + json_text(Json{{"event", name}, {"payload", payload}}) + "\n\n";
  post_to_main([this, chunk = std::move(chunk)] {
    for (SoupServerMessage* stream : event_streams_) {
      soup_message_body_append(soup_server_message_get_response_body(stream), SOUP_MEMORY_COPY, chunk.data(),
                               chunk.size());
      soup_server_message_unpause(stream);
    }
  });
}

// Runs as soon as a request's headers are in, before its body is read: a request without the token, or one
// whose body is larger than any call may be, is answered without its body ever being kept, and a client that
// asked to hear first ("Expect: 100-continue") never sends it. A body of undeclared length is counted as it comes.
void TestBridge::screen(SoupServerMessage* message) {
  // Every connection ends with its answer: this version of the server never notices a client that closes an idle
  // kept-alive connection, and would hold its descriptor for good.
  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Connection", "close");
  if (!token_matches(message, token_)) {
    drop_body(message);
    return respond(message, 403, "text/plain", "forbidden");
  }
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(message);
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      soup_message_headers_get_content_length(headers) > static_cast<goffset>(kMaxCallBytes)) {
    return refuse_too_large(message);
  }
  g_signal_connect(message, "got-chunk", G_CALLBACK(+[](SoupServerMessage* reading, GBytes*, TestBridge* self) {
                     if (soup_server_message_get_status(reading) != 0) return;
                     if (soup_server_message_get_request_body(reading)->length > static_cast<goffset>(kMaxCallBytes)) {
                       self->refuse_too_large(reading);
                     }
                   }),
                   this);
}

void TestBridge::refuse_too_large(SoupServerMessage* message) {
  drop_body(message);
  const std::string path = decoded_path(message);
  if (path.starts_with("/ipc/")) {
    return respond_envelope(message, CommandResult::failure(call_bound_error(path.substr(5), kCallTooLarge)));
  }
  respond(message, 413, "text/plain", "too large");
}

void TestBridge::handle(SoupServerMessage* message) {
  listener_->note_request(message);
  if (open_requests_ >= kMaxOpenRequests) return respond(message, 503, "text/plain", "busy");
  ++open_requests_;
  g_signal_connect(message, "finished",
                   G_CALLBACK(+[](SoupServerMessage*, TestBridge* self) { --self->open_requests_; }), this);
  std::string method = soup_server_message_get_method(message);
  GUri* uri = soup_server_message_get_uri(message);
  std::string path = decoded_path(message);
  const char* query = g_uri_get_query(uri);

  if (method == "POST" && path.rfind("/ipc/", 0) == 0) return handle_ipc(message, path.substr(5));
  if (method == "POST" && path.rfind("/events/", 0) == 0) return handle_emit(message, path.substr(8));
  if (method == "POST" && path == "/window/focus") {
    if (builder_.window_event) builder_.window_event(*this, "main", {WindowEvent::Kind::focus_changed, true});
    return respond_envelope(message, CommandResult::success(nullptr));
  }
  if (method == "POST" && path == "/window/close") {
    respond_envelope(message, CommandResult::success(nullptr));
    // The exit path runs once the answer has gone out, as the loop ends with it.
    g_signal_connect_swapped(message, "finished", G_CALLBACK(+[](TestBridge* self) { self->close_all_windows(); }),
                             this);
    return;
  }
  if (method != "GET") return respond(message, 405, "text/plain", "method not allowed");
  if (path == "/events") return handle_events(message);
  if (path.rfind("/thumb/", 0) == 0) {
    // The thumbnail handler gets the path still percent-encoded, as the window's scheme gives it.
    std::string raw = g_uri_get_path(uri);
    return handle_thumb(message, raw.substr(7), query ? query : "");
  }
  respond_scheme(message, serve_web_file(embedded_web_files(), path, html_policy_, mark_bridge_transport));
}

void TestBridge::handle_ipc(SoupServerMessage* message, const std::string& name) {
  std::string text = body_text(message);
  auto answer = hold(message);
  CommandReply reply = envelope_reply(runtime_, [answer](std::string text) {
    answer([&](SoupServerMessage* held) { respond_json(held, std::move(text)); });
  });
  // Reading the arguments costs time in their size, so it happens on a worker, as in the window.
  runtime_.spawn([this, name, text = std::move(text), reply = std::move(reply)]() mutable {
    Json args;
    if (!text.empty()) {
      CallText call = parse_call_text(text);
      if (!call.broken_bound.empty()) return reply(CommandResult::failure(call_bound_error(name, call.broken_bound)));
      if (!call.value) return reply(CommandResult::failure("The arguments are not JSON"));
      args = std::move(*call.value);
    }
    CallRouting routing{
        &context_.main_permissions, &builder_.services, &builder_.command,
        on_main_loop([this](const std::string& call, const Json& call_args, const CommandReply& call_reply) {
          shell_call(call, call_args, call_reply);
        })};
    route_page_call(*this, routing, name, std::move(args), std::move(reply));
  });
}

void TestBridge::shell_call(const std::string& name, const Json& args, const CommandReply& reply) {
  if (answer_builtin_call(*this, context_.version, name, args, reply)) return;
  // Without a window there is nothing to pick from or reveal in: the page sees a cancelled dialog.
  reply(CommandResult::success(nullptr));
}

// Browser tests announce events that the back end sends only on its own schedule (an update found by the daily
// check); the page hears them exactly as it hears the back end's.
void TestBridge::handle_emit(SoupServerMessage* message, const std::string& name) {
  bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!valid) return respond_envelope(message, CommandResult::failure("Not an event name: " + name));
  std::string text = body_text(message);
  Json payload = text.empty() ? Json(nullptr) : Json::parse(text, nullptr, false);
  if (payload.is_discarded()) return respond_envelope(message, CommandResult::failure("The payload is not JSON"));
  emit(name, payload);
  respond_envelope(message, CommandResult::success(nullptr));
}

void TestBridge::handle_events(SoupServerMessage* message) {
  soup_server_message_set_status(message, 200, nullptr);
  auto headers = soup_server_message_get_response_headers(message);
  soup_message_headers_set_content_type(headers, "text/event-stream", nullptr);
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  static const char hello[] = ": connected\n\n";
  soup_message_body_append(soup_server_message_get_response_body(message), SOUP_MEMORY_STATIC, hello, sizeof hello - 1);
  if (event_streams_.size() >= kMaxEventStreams) {
    SoupServerMessage* oldest = stream_order_.front();
    soup_message_body_complete(soup_server_message_get_response_body(oldest));
    soup_server_message_unpause(oldest);
    event_streams_.erase(oldest);
    stream_order_.pop_front();
  }
  event_streams_.insert(message);
  stream_order_.push_back(message);
  g_signal_connect(message, "finished", G_CALLBACK(+[](SoupServerMessage* finished, TestBridge* self) {
                     if (self->event_streams_.erase(finished) != 0) std::erase(self->stream_order_, finished);
                   }),
                   this);
}

void TestBridge::handle_thumb(SoupServerMessage* message, const std::string& rest, const std::string& query) {
  const SchemeHandler* handler = nullptr;
  for (const auto& [name, entry] : builder_.schemes) {
    if (name == "thumb") handler = &entry;
  }
  if (!handler) return respond(message, 404, "text/plain", "not found");
  auto answer = hold(message);
  SchemeResponder responder = answer_once_on_main<SchemeResponse>(
      [answer](SchemeResponse response) { answer([&](SoupServerMessage* held) { respond_scheme(held, response); }); },
      SchemeResponse{500, {{"Content-Type", "text/plain"}}, "no answer"});
  (*handler)(*this, SchemeRequest{"GET", rest, query, "main"}, std::move(responder));
}

}  // namespace glimbra::shell
