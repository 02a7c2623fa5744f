// GET over https with libcurl: https only (redirects too), verified peer and host, time-outs and a size cap.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace glimbra::platform {

struct HttpsGetOptions {
  std::size_t max_bytes = 0;  // a longer body (announced or received) fails the transfer
  std::chrono::seconds connect_timeout{15};
  std::chrono::seconds total_timeout{60};
  // A transfer that receives no byte for this long fails, however long it may take in all; 0: no such limit.
  std::chrono::seconds stall_timeout{0};
  std::string ca_file;  // trust only this PEM file instead of the system's store; set by tests alone
};

// Receives the body piece by piece; returning false aborts the transfer.
using BodySink = std::function<bool(std::string_view)>;

// The final HTTP status (a success or informational one; statuses from 400 on fail) after the whole body went to
// `sink`; nothing when the address is not https, a redirect leads off https, the peer cannot be verified, a
// time-out, the stall limit or the size cap is hit, the sink refused, or the transfer failed otherwise.
std::optional<long> https_get(const std::string& url, const HttpsGetOptions& options, const BodySink& sink);

}  // namespace glimbra::platform
