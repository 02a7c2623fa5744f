// A loopback https server for tests: a certificate made at start for 127.0.0.1, fixed replies per path. It can also
// speak plain http, to show what a client does when sent there.
#pragma once

#include <openssl/types.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace glimbra::test {

struct TestReply {
  TestReply(int status = 200, std::string body = {}, std::vector<std::pair<std::string, std::string>> headers = {},
            bool announce_length = true)
      : status(status), body(std::move(body)), headers(std::move(headers)), announce_length(announce_length) {}

  int status;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool announce_length;                // false: no Content-Length, the body ends when the connection closes
  std::chrono::milliseconds stall{0};  // waits this long after the request before answering
  // Set: the wait comes instead after the head and this many bytes of the body, as a stalled download.
  std::optional<std::size_t> stall_after_body;
  bool drop = false;  // closes the connection after the request without answering
};

// One request as the server read it.
struct ReceivedRequest {
  std::string path;
  std::string head;  // the request line and headers
  std::string body;
};

class HttpsTestServer {
 public:
  // Writes the server's self-signed certificate (PEM) into `folder`; clients trust it through `ca_file()`.
  explicit HttpsTestServer(const std::string& folder, bool plain_http = false);
  ~HttpsTestServer();
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  std::string url(const std::string& path) const;
  int port() const { return port_; }
  const std::string& ca_file() const { return ca_file_; }

  // Paths without a reply get 404.
  void serve(const std::string& path, TestReply reply);
  // The next requests to `path` get these replies in turn, before its served reply.
  void script(const std::string& path, std::vector<TestReply> replies);
  std::vector<std::string> requested_paths() const;
  std::vector<ReceivedRequest> requests() const;

 private:
  void accept_loop();
  void answer(int client);

  std::string ca_file_;
  bool plain_http_;
  SSL_CTX* context_ = nullptr;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, TestReply> replies_;
  std::map<std::string, std::deque<TestReply>> scripts_;
  std::vector<ReceivedRequest> requested_;
  std::thread thread_;
};

}  // namespace glimbra::test
