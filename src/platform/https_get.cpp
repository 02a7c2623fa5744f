/*
 * Streams an https GET body into the caller's sink through a libcurl handle from
 * secure_https_handle, which https_get narrows further: redirects to https only and at most five,
 * HTTP errors as failures, time-outs and the size cap. on_body counts each piece against the cap
 * before passing it on, so the sink never sees a piece that would cross it.
 */
#include "platform/https_get.h"

#include "platform/curl_easy.h"

namespace glimbra::platform {
namespace {

constexpr long kMaxRedirects = 5;

// Reached by on_body through CURLOPT_WRITEDATA; received never exceeds max_bytes, so the
// subtraction in on_body cannot wrap.
struct Transfer {
  const BodySink* sink;
  std::size_t max_bytes;
  std::size_t received = 0;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  // Returning less than was given makes curl end the transfer with an error.
  if (length > transfer->max_bytes - transfer->received) return 0;
  transfer->received += length;
  if (!(*transfer->sink)(std::string_view(data, length))) return 0;
  return length;
}

}  // namespace

std::optional<long> https_get(const std::string& url, const HttpsGetOptions& options, const BodySink& sink) {
  CurlHandle curl = secure_https_handle(url, options.ca_file);
  if (!curl) return std::nullopt;
  Transfer transfer{&sink, options.max_bytes};
  CURL* handle = curl.get();
  // MAXFILESIZE stops a body whose announced length is over the cap before it arrives; on_body
  // catches a body that announces none.
  bool configured =
      curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count())) ==
          CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_TIMEOUT, static_cast<long>(options.total_timeout.count())) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes)) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  // Below one byte a second over the whole stall time is no byte at all.
  if (configured && options.stall_timeout.count() > 0) {
    configured =
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.stall_timeout.count())) == CURLE_OK;
  }
  // A failed transfer or a refused piece gives nothing; the status is read only after a complete
  // transfer.
  if (!configured || curl_easy_perform(handle) != CURLE_OK) return std::nullopt;
  long status = 0;
  if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) return std::nullopt;
  return status;
}

}  // namespace glimbra::platform
