/*
 * Answers WebKit's URI scheme requests: the app page from a PageSource, parked replies from kept
 * bytes without a copy, and the back end's schemes through a handler that may answer later from
 * any thread. Every answer ends in finish_with_bytes, which wraps the body in a memory stream and
 * sets status, content type and headers before finishing the request. Addresses are split once by
 * split_address, whose path has no leading slash and stays percent-encoded. parked_reply_token and
 * request_from_own_page only inspect a request and finish nothing.
 */
#include "shell/schemes.h"

#include <webkit2/webkit2.h>

#include "shell/gobject_ptr.h"
#include "shell/main_loop.h"

namespace glimbra::shell {

namespace {

SchemeResponse not_found() { return {404, {{"Content-Type", "text/plain"}}, "not found"}; }

// The status reason is left null. A Content-Type header, matched case-insensitively, also sets the
// response's content type, and every header, that one included, goes into the HTTP headers. The
// stream's length is the byte count, so an empty body gives a zero-length response.
void finish_with_bytes(WebKitURISchemeRequest* request, GBytes* bytes, const SchemeResponse& answer) {
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) {
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_scheme_request(WebKitURISchemeRequest* request, const SchemeResponse& answer) {
  // g_bytes_new copies the body, so answer need not outlive this call.
  BytesPtr bytes(g_bytes_new(answer.body.data(), answer.body.size()));
  finish_with_bytes(request, bytes.get(), answer);
}

// The parts of a request's address that the handlers need.
struct Address {
  std::string host;
  std::string path;  // without its leading "/", still percent-encoded
  std::string query;
};

Address split_address(const char* uri) {
  // Percent escapes stay in the parts. An address that does not parse gives an empty Address,
  // which serve_app_scheme and parked_reply_token reject because its host is not "localhost".
  UriPtr parsed(g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr));
  if (!parsed) return {};
  const char* host = g_uri_get_host(parsed.get());
  std::string path = g_uri_get_path(parsed.get());
  const char* query = g_uri_get_query(parsed.get());
  return Address{host ? host : "", path.starts_with("/") ? path.substr(1) : path, query ? query : ""};
}

}  // namespace

std::optional<std::string> parked_reply_token(WebKitURISchemeRequest* request) {
  Address address = split_address(webkit_uri_scheme_request_get_uri(request));
  // The prefix loses its leading slash to match the split path, giving "reply/". Path "reply/ab12"
  // yields the token "ab12", and exactly "reply/" yields an empty token.
  const std::string_view prefix = kParkedReplyPath.substr(1);
  if (address.host != "localhost" || !address.path.starts_with(prefix)) return std::nullopt;
  return address.path.substr(prefix.size());
}

bool request_from_own_page(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (g_strcmp0(method, "GET") != 0) return false;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  if (!page || !std::string_view(page).starts_with(std::string(kAppOrigin) + "/")) return false;
  // A same-origin fetch names no origin; a request from anywhere else names its own.
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  return !origin || g_strcmp0(origin, kAppOrigin) == 0;
}

void finish_with_parked_reply(WebKitURISchemeRequest* request, std::shared_ptr<const std::string> deflated) {
  if (!deflated) return finish_scheme_request(request, not_found());
  // The bytes are the kept ones; the response's stream lets go of them once WebKit has read them.
  using Held = std::shared_ptr<const std::string>;
  // The heap copy of the shared_ptr keeps the string alive. The GBytes free function deletes it
  // once the last reference to the bytes is dropped, whether that is this function's or the
  // stream's.
  auto* held = new Held(std::move(deflated));
  BytesPtr bytes(g_bytes_new_with_free_func((*held)->data(), (*held)->size(),
                                            [](gpointer data) { delete static_cast<Held*>(data); }, held));
  finish_with_bytes(
      request, bytes.get(),
      {200, {{"Content-Type", "application/octet-stream"}, {"Cache-Control", "no-store"}}, std::string()});
}

void serve_app_scheme(const PageSource& page, WebKitURISchemeRequest* request) {
  Address address = split_address(webkit_uri_scheme_request_get_uri(request));
  // Without a PageSource the request is answered "not found" instead of calling an empty
  // std::function.
  if (address.host != "localhost" || !page) {
    finish_scheme_request(request, not_found());
    return;
  }
  finish_scheme_request(request, page("/" + address.path));
}

void serve_custom_scheme(AppHandle& app, const SchemeHandler& handler, std::string window_label,
                         WebKitURISchemeRequest* request) {
  Address address = split_address(webkit_uri_scheme_request_get_uri(request));
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // A request that names no method is taken as GET. Path and query reach the handler still
  // percent-encoded.
  SchemeRequest scheme_request{method ? method : "GET", std::move(address.path), std::move(address.query),
                               std::move(window_label)};
  // std::function needs a copyable capture: the request's reference is shared by the copies of the responder.
  std::shared_ptr<WebKitURISchemeRequest> held(add_ref(request).release(), FreeWith<g_object_unref>{});
  // Each copy of respond holds held, so the request stays alive after this returns until the last
  // copy is gone.
  SchemeResponder respond = answer_once_on_main<SchemeResponse>(
      [held](const SchemeResponse& answer) { finish_scheme_request(held.get(), answer); },
      SchemeResponse{500, {{"Content-Type", "text/plain"}}, "no answer"});
  handler(app, std::move(scheme_request), std::move(respond));
}

}  // namespace glimbra::shell
