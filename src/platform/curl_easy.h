// A libcurl handle for one https request, with the settings every request of the program shares.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace glimbra::platform {

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;

// A handle for `url` that speaks https only, verifies the peer and the host against the system's certificates
// (or `ca_file` when it is set) and never raises signals; none for an address that is not https or a handle
// that cannot be set up.
CurlHandle secure_https_handle(const std::string& url, const std::string& ca_file);

}  // namespace glimbra::platform
