// The test bridge's event stream (GET /events), read on a thread of its own and kept for the test to look at.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/json.h"

namespace glimbra::testing {

class BridgeEvents {
 public:
  // Connects and returns once the bridge has greeted the stream, so no later event is missed (or, should it never
  // greet, after the tests' patience: connected() says which).
  BridgeEvents(const std::string& url, const std::string& token);
  ~BridgeEvents();
  BridgeEvents(const BridgeEvents&) = delete;
  BridgeEvents& operator=(const BridgeEvents&) = delete;

  bool connected();
  // Every {"event", "payload"} received so far, in order.
  std::vector<Json> all();
  // Waits (at most the tests' patience) until `count` events arrived after the first `from`; the events after
  // `from`.
  std::vector<Json> after(size_t from, size_t count);

 private:
  void read_stream(const std::string& url, const std::string& token);
  size_t receive(const char* data, size_t size);

  std::mutex mutex_;
  std::string buffer_;
  bool greeted_ = false;
  std::vector<Json> events_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace glimbra::testing
