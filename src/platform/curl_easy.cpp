/*
 * Builds libcurl easy handles limited to https, with peer and host verification. If libcurl
 * refuses any setting, the caller gets no handle at all rather than one half configured.
 */
#include "platform/curl_easy.h"

#include <mutex>

namespace glimbra::platform {

CurlHandle secure_https_handle(const std::string& url, const std::string& ca_file) {
  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CurlHandle none(nullptr, &curl_easy_cleanup);
  if (url.size() <= 8 || !curl_strnequal(url.c_str(), "https://", 8)) return none;
  CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return none;
  CURL* handle = curl.get();
  const bool configured = curl_easy_setopt(handle, CURLOPT_URL, url.c_str()) == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
                          curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                          (ca_file.empty() || (curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file.c_str()) == CURLE_OK &&
                                               curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr) == CURLE_OK));
  return configured ? std::move(curl) : std::move(none);
}

}  // namespace glimbra::platform
