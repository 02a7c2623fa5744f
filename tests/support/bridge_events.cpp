/*
 * Reads the bridge's server-sent event stream with libcurl on a thread that the constructor starts
 * and the destructor joins. receive splits the incoming bytes into blocks separated by a blank
 * line, under the mutex. It marks the stream greeted on a ": connected" block and keeps each
 * "data: " block as parsed JSON. The accessors copy that state out under the same mutex.
 */
#include "bridge_events.h"

#include <curl/curl.h>

#include "wait.h"

namespace glimbra::testing {

BridgeEvents::BridgeEvents(const std::string& url, const std::string& token)
    : thread_([this, url, token] { read_stream(url, token); }) {
  wait_until([this] { return connected(); });
}

BridgeEvents::~BridgeEvents() {
  stopping_ = true;
  thread_.join();
}

bool BridgeEvents::connected() {
  std::lock_guard lock(mutex_);
  return greeted_;
}

std::vector<Json> BridgeEvents::all() {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<Json> BridgeEvents::after(size_t from, size_t count) {
  wait_until([&] {
    std::lock_guard lock(mutex_);
    return events_.size() >= from + count;
  });
  std::lock_guard lock(mutex_);
  // from is clamped to the list's size, so a wait that ran out of patience with fewer events
  // yields an empty list instead of reading past the end.
  return std::vector<Json>(events_.begin() + static_cast<long>(std::min(from, events_.size())), events_.end());
}

size_t BridgeEvents::receive(const char* data, size_t size) {
  std::lock_guard lock(mutex_);
  buffer_.append(data, size);
  // A block cut between two deliveries stays in buffer_ until its blank line arrives: from "data:
  // 1\n\ndata: 2" only the first block is taken.
  for (size_t end; (end = buffer_.find("\n\n")) != std::string::npos;) {
    const std::string block = buffer_.substr(0, end);
    buffer_.erase(0, end + 2);
    if (block.rfind(": connected", 0) == 0) greeted_ = true;
    if (block.rfind("data: ", 0) == 0) events_.push_back(Json::parse(block.substr(6), nullptr, false));
  }
  return size;
}

void BridgeEvents::read_stream(const std::string& url, const std::string& token) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, (url + "/events").c_str());
  curl_slist* headers = curl_slist_append(nullptr, ("X-Glimbra-Token: " + token).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* self) {
        return static_cast<BridgeEvents*>(self)->receive(data, size * count);
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  // The progress callback is how the reader notices that the test is done with the stream.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(
      curl, CURLOPT_XFERINFOFUNCTION, +[](void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        return static_cast<BridgeEvents*>(self)->stopping_ ? 1 : 0;
      });
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
}

}  // namespace glimbra::testing
