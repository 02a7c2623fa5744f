// One POST of a JSON body over https with libcurl: https only, no redirect followed, verified peer and host,
// one time-out for the whole request and a cap on the reply body that is kept.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace glimbra::platform {

struct HttpsPostOptions {
  std::chrono::seconds total_timeout{10};
  std::size_t max_reply_bytes = 64 * 1024;  // a longer reply body is not kept: it reads as empty
  std::string ca_file;                      // trust only this PEM file instead of the system's store; tests alone
};

// The answer of the server: the status of the reply itself (a redirect is not followed, so 3xx comes back as
// it is), the value of the reply's first Retry-After header as sent, and the body (empty when it was longer
// than the cap).
struct HttpsPostReply {
  long status = 0;
  std::optional<std::string> retry_after;
  std::string body;
};

// POSTs `body` with the one header Content-Type "application/json". None when no reply came: an address
// that is not https, a connection, TLS or verification failure, the time-out, or a broken transfer.
std::optional<HttpsPostReply> https_post_json(const std::string& url, std::string_view body,
                                              const HttpsPostOptions& options);

}  // namespace glimbra::platform
