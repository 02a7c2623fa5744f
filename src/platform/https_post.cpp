/*
 * Sends one JSON POST through a libcurl handle from secure_https_handle and gathers the reply into
 * a Transfer that both callbacks share: on_header keeps the final reply's first Retry-After,
 * on_body appends the body up to the cap. An oversized body makes on_body stop the transfer, and
 * https_post_json then takes that write error as a reply with an empty body, not as a failure.
 */
#include "platform/https_post.h"

#include "platform/curl_easy.h"

namespace glimbra::platform {
namespace {

// oversized tells https_post_json that a write error came from the cap; retry_after_seen keeps
// later Retry-After headers of the same reply from replacing the first.
struct Transfer {
  std::size_t max_bytes = 0;
  bool oversized = false;
  bool retry_after_seen = false;
  HttpsPostReply reply;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  // reply.body never exceeds max_bytes, so the subtraction cannot wrap: with a cap of 10 and 8
  // bytes kept, a piece of 3 is over.
  if (length > transfer->max_bytes - transfer->reply.body.size()) {
    // Returning less than was given ends the transfer; the status is kept and the body dropped.
    transfer->oversized = true;
    transfer->reply.body.clear();
    return 0;
  }
  transfer->reply.body.append(data, length);
  return length;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && curl_strnequal(text.data(), prefix.data(), prefix.size());
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // An interim reply (100 Continue) has headers of its own; only the final reply's count.
  if (starts_with_nocase(line, "HTTP/")) {
    transfer->retry_after_seen = false;
    transfer->reply.retry_after.reset();
    return line.size();
  }
  constexpr std::string_view kName = "retry-after:";
  if (!transfer->retry_after_seen && starts_with_nocase(line, kName)) {
    transfer->retry_after_seen = true;
    std::string_view value = line.substr(kName.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.remove_suffix(1);
    transfer->reply.retry_after = std::string(value);
  }
  return line.size();
}

}  // namespace

std::optional<HttpsPostReply> https_post_json(const std::string& url, std::string_view body,
                                              const HttpsPostOptions& options) {
  CurlHandle curl = secure_https_handle(url, options.ca_file);
  if (!curl) return std::nullopt;
  // "Expect:" with no value keeps curl from waiting for an interim reply before a larger body.
  curl_slist* header_list = curl_slist_append(nullptr, "Content-Type: application/json");
  if (header_list) header_list = curl_slist_append(header_list, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(header_list, &curl_slist_free_all);
  // When either append fails the list pointer is null and the call ends before any request.
  if (!headers) return std::nullopt;

  Transfer transfer;
  transfer.max_bytes = options.max_reply_bytes;
  CURL* handle = curl.get();
  // The whole-request time-out in milliseconds: the default 10 s gives 10000.
  const long timeout_ms = static_cast<long>(std::chrono::milliseconds(options.total_timeout).count());
  const bool configured =
      curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeout_ms) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
      curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
  if (!configured) return std::nullopt;
  const CURLcode outcome = curl_easy_perform(handle);
  // A write error with oversized set means the cap was hit, so the reply still counts; any other
  // failure is no reply.
  if (outcome != CURLE_OK && !(outcome == CURLE_WRITE_ERROR && transfer.oversized)) return std::nullopt;
  // Status 0 means no reply line arrived at all.
  if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &transfer.reply.status) != CURLE_OK ||
      transfer.reply.status == 0) {
    return std::nullopt;
  }
  return std::move(transfer.reply);
}

}  // namespace glimbra::platform
