#include "https_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "wait.h"

namespace glimbra::test {
namespace {

// Turns each failed setup step into an exception that names the step, so the constructor stops at
// the first failure.
void require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(std::string("https test server: ") + what);
}

// Parses the extension from its OpenSSL config-text form, with the certificate as both subject and
// issuer as a self-signed certificate needs, and appends it; the parsed extension is freed once
// added.
void add_extension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "certificate extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

X509* make_certificate(EVP_PKEY* key) {
  X509* certificate = X509_new();
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  add_extension(certificate, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(certificate, NID_key_usage, "critical,digitalSignature,keyCertSign");
  add_extension(certificate, NID_subject_alt_name, "IP:127.0.0.1");
  require(X509_sign(certificate, key, EVP_sha256()) > 0, "certificate signature");
  return certificate;
}

// Reason phrase for the status line; any status not listed, e.g. 500, gets the placeholder
// "Status".
const char* reason_of(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 202:
      return "Accepted";
    case 302:
      return "Found";
    case 307:
      return "Temporary Redirect";
    case 404:
      return "Not Found";
    default:
      return "Status";
  }
}

}  // namespace

// The CA file name depends on the mode, so a plain and a TLS server can share one folder without
// overwriting each other's file; a certificate is made and written even in plain mode.
HttpsTestServer::HttpsTestServer(const std::string& folder, bool plain_http)
    : ca_file_(folder + (plain_http ? "/plain-ca.pem" : "/test-ca.pem")), plain_http_(plain_http) {
  // A client that stops reading (a size cap) must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  // The unique_ptrs free the key and the certificate on every exit, including the throws below.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  require(key != nullptr, "key");
  std::unique_ptr<X509, decltype(&X509_free)> certificate(make_certificate(key.get()), &X509_free);
  // The file is closed before the constructor returns, so a client may read ca_file() right away.
  FILE* file = std::fopen(ca_file_.c_str(), "w");
  require(file != nullptr, "certificate file");
  PEM_write_X509(file, certificate.get());
  std::fclose(file);

  context_ = SSL_CTX_new(TLS_server_method());
  require(context_ != nullptr && SSL_CTX_use_certificate(context_, certificate.get()) == 1 &&
              SSL_CTX_use_PrivateKey(context_, key.get()) == 1,
          "TLS context");

  // The zeroed address has port 0, so the kernel picks a free port and getsockname reads it back
  // into address. The backlog of 16 holds connections while the one thread answers them in turn.
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  require(listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              listen(listener_, 16) == 0 && getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
          "listening socket");
  port_ = ntohs(address.sin_port);
  // Started last, once every field that accept_loop and answer read is set.
  thread_ = std::thread([this] { accept_loop(); });
}

// Joining before the listener is closed and the context freed keeps the thread from using either
// after it is gone.
HttpsTestServer::~HttpsTestServer() {
  stopping_ = true;
  thread_.join();
  close(listener_);
  SSL_CTX_free(context_);
}

std::string HttpsTestServer::url(const std::string& path) const {
  return (plain_http_ ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(port_) + path;
}

// Replaces any earlier reply for the path; the lock is needed because answer reads the map on the
// server thread.
void HttpsTestServer::serve(const std::string& path, TestReply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

// Appends to the path's queue, so two calls queue in order; answer pops one per request and falls
// back to serve's reply once the queue is empty.
void HttpsTestServer::script(const std::string& path, std::vector<TestReply> replies) {
  std::lock_guard lock(mutex_);
  auto& queue = scripts_[path];
  for (TestReply& reply : replies) queue.push_back(std::move(reply));
}

// Copies under the lock, so the caller gets a snapshot in arrival order while the thread may keep
// adding.
std::vector<std::string> HttpsTestServer::requested_paths() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  for (const ReceivedRequest& request : requested_) paths.push_back(request.path);
  return paths;
}

std::vector<ReceivedRequest> HttpsTestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requested_;
}

// Polls with a 50 ms timeout instead of blocking in accept, so stopping_ is seen within that time
// when no client comes. Each client is answered and closed before the next is accepted.
void HttpsTestServer::accept_loop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) continue;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    // Only a client that has stopped talking reaches this; one that is slow under load must not.
    timeval timeout{glimbra::testing::kPatience.count(), 0};
    // With these timeouts, a recv or send on a silent client fails after kPatience seconds instead
    // of holding the single thread.
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    answer(client);
    close(client);
  }
}

// The two lambdas hide the transport: with ssl null (plain mode) they call recv and send, and
// MSG_NOSIGNAL turns a closed peer into an error rather than SIGPIPE. Every failed read or write
// returns early, and the unique_ptr frees the SSL object on each of those paths.
void HttpsTestServer::answer(int client) {
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(plain_http_ ? nullptr : SSL_new(context_), &SSL_free);
  auto receive = [&](char* data, int size) {
    return ssl ? SSL_read(ssl.get(), data, size) : static_cast<int>(recv(client, data, size, 0));
  };
  auto send_some = [&](const char* data, int size) {
    return ssl ? SSL_write(ssl.get(), data, size) : static_cast<int>(send(client, data, size, MSG_NOSIGNAL));
  };
  if (ssl) {
    SSL_set_fd(ssl.get(), client);
    if (SSL_accept(ssl.get()) != 1) return;
  }
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the head; any bytes read past it become the start of the
  // body.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    int got = receive(buffer, sizeof buffer);
    if (got <= 0) return;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  const std::size_t head_end = request.find("\r\n\r\n");
  ReceivedRequest received;
  received.head = request.substr(0, head_end);
  received.body = request.substr(head_end + 4);
  std::string lower_head = received.head;
  for (char& c : lower_head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The header name is searched for in a lowercased copy so any case matches, and the number is
  // parsed from the original at the same offset; 17 is the length of "\r\ncontent-length:". The
  // body is then read until it holds at least that many bytes.
  if (const std::size_t length_at = lower_head.find("\r\ncontent-length:"); length_at != std::string::npos) {
    const std::size_t length = std::stoul(received.head.substr(length_at + 17));
    while (received.body.size() < length) {
      int got = receive(buffer, sizeof buffer);
      if (got <= 0) return;
      received.body.append(buffer, static_cast<std::size_t>(got));
    }
  }
  // The path runs from just after the first space to the next space or '?', so a query string
  // never changes which reply is chosen: "GET /a?x=1 HTTP/1.1" gives "/a".
  std::size_t path_start = request.find(' ') + 1;
  received.path = request.substr(path_start, request.find_first_of(" ?", path_start) - path_start);

  // Reply for paths with nothing registered: 404, empty body, with a Content-Length.
  TestReply reply{404, "", {}, true};
  {
    std::lock_guard lock(mutex_);
    // A non-empty script queue wins over the served reply. The served reply is copied, not moved,
    // so it answers every later request. The request is recorded under the same lock, 404s
    // included.
    if (auto script = scripts_.find(received.path); script != scripts_.end() && !script->second.empty()) {
      reply = std::move(script->second.front());
      script->second.pop_front();
    } else if (auto it = replies_.find(received.path); it != replies_.end()) {
      reply = it->second;
    }
    requested_.push_back(std::move(received));
  }
  // Sleeps in 20 ms steps and checks stopping_ at each one, so a long stall does not hold up the
  // destructor.
  const auto stall = [&] {
    for (auto until = std::chrono::steady_clock::now() + reply.stall;
         !stopping_ && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  // Without stall_after_body the stall comes before anything is sent; a dropped reply still stalls
  // first, then closes without sending a byte.
  if (!reply.stall_after_body) stall();
  if (reply.drop) return;
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_of(reply.status) + "\r\n";
  if (reply.announce_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  for (const auto& [name, value] : reply.headers) head.append(name).append(": ").append(value).append("\r\n");
  head += "Connection: close\r\n\r\n";
  std::string message = head + reply.body;
  // Offset where sending pauses: the head plus at most the whole body, e.g. a 100-byte head, a
  // 50-byte body and stall_after_body 10 give 110. With no such option it is message.size(), so no
  // pause happens.
  const std::size_t stall_at =
      reply.stall_after_body ? head.size() + std::min(*reply.stall_after_body, reply.body.size()) : message.size();
  // Sends up to stall_at, pauses when sent reaches it, then sends the rest, in writes of at most
  // 64 KiB; a partial write only advances sent.
  for (std::size_t sent = 0; sent < message.size();) {
    if (sent == stall_at) stall();
    const std::size_t end = sent < stall_at ? stall_at : message.size();
    int written = send_some(message.data() + sent, static_cast<int>(std::min<std::size_t>(end - sent, 1 << 16)));
    if (written <= 0) return;
    sent += static_cast<std::size_t>(written);
  }
  // The TLS close notify goes out only after a complete send; the early returns skip it.
  if (ssl) SSL_shutdown(ssl.get());
}

}  // namespace glimbra::test
