// The loopback test bridge, driven over HTTP as the browser tests use it: `glimbra-pro --test-bridge`.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/json.h"
#include "support/bridge_events.h"
#include "support/wait.h"

extern char** environ;

namespace glimbra {
namespace {

namespace fs = std::filesystem;

struct Reply {
  long status = 0;
  std::string body;
  std::string headers;
};

class Bridge : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's folders are fresh ones of the test's own, never the user's.
    root_ = fs::temp_directory_path() / ("glimbra-bridge-" + std::to_string(getpid()));
    fs::remove_all(root_);
    prepare(root_ / "data" / "com.glimapp.GlimbraPro");
    std::vector<std::string> env_text;
    for (char** entry = environ; *entry; ++entry) {
      std::string_view text(*entry);
      if (!text.starts_with("XDG_") && !text.starts_with("HOME=")) env_text.emplace_back(text);
    }
    for (auto [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                    std::pair{"XDG_CACHE_HOME", "cache"}}) {
      env_text.push_back(std::string(variable) + "=" + (root_ / folder).string());
    }
    env_text.push_back("HOME=" + (root_ / "home").string());
    std::vector<char*> env;
    env.reserve(env_text.size() + 1);
    for (std::string& text : env_text) env.push_back(text.data());
    env.push_back(nullptr);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(GLIMBRA_BINARY), const_cast<char*>("--test-bridge"), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, GLIMBRA_BINARY, &actions, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = fdopen(out[0], "r");
    char line[512] = {};
    ASSERT_TRUE(fgets(line, sizeof line, output_));
    char url[256] = {}, token[256] = {};
    ASSERT_EQ(std::sscanf(line, "GLIMBRA_TEST_BRIDGE %255s %255s", url, token), 2) << line;
    url_ = url;
    token_ = token;
    EXPECT_EQ(url_.rfind("http://127.0.0.1:", 0), 0u);
  }

  void TearDown() override {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
    fs::remove_all(root_);
  }

  // Prepares the program's data folder before it starts.
  virtual void prepare(const fs::path& /*data*/) {}

  int wait_exit() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Reply request(const std::string& method, const std::string& path, const std::string& body = "",
                bool with_token = true, const std::string& token_override = "") {
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, (url_ + path).c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_slist* headers = nullptr;
    if (with_token) {
      headers = curl_slist_append(headers,
                                  ("X-Glimbra-Token: " + (token_override.empty() ? token_ : token_override)).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    auto append = +[](char* data, size_t size, size_t count, void* target) {
      static_cast<std::string*>(target)->append(data, size * count);
      return size * count;
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(testing::kPatience.count()));
    curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return reply;
  }

  Json ipc(const std::string& command, const Json& args) {
    char* escaped = curl_easy_escape(nullptr, command.c_str(), 0);
    Reply reply = request("POST", "/ipc/" + std::string(escaped), args.dump());
    curl_free(escaped);
    EXPECT_EQ(reply.status, 200);
    return Json::parse(reply.body, nullptr, false);
  }

  pid_t pid_ = -1;
  bool exited_ = false;
  FILE* output_ = nullptr;
  std::string url_, token_;
  fs::path root_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST_F(Bridge, EveryRequestWithoutTheRightTokenIsForbidden) {
  for (const char* path : {"/", "/events", "/ipc/launch_state", "/thumb/abc", "/window/close", "/events/x"}) {
    std::string text(path);
    bool post = text.rfind("/ipc", 0) == 0 || text.rfind("/window", 0) == 0 || text.rfind("/events/", 0) == 0;
    std::string method = post ? "POST" : "GET";
    EXPECT_EQ(request(method, path, "{}", false).status, 403) << path;
    EXPECT_EQ(request(method, path, "{}", true, std::string(token_.size(), 'a')).status, 403) << path;
  }
  EXPECT_EQ(ipc("launch_state", Json::object())["ok"], true);
}

size_t open_descriptors(pid_t pid) {
  const fs::path folder = "/proc/" + std::to_string(pid) + "/fd";
  return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Each request is its own connection, closed by the client once answered; the bridge must close its side too,
// with or without the token, or it runs out of descriptors.
TEST_F(Bridge, ConnectionsTheClientClosesLeaveNoDescriptorBehind) {
  ASSERT_EQ(request("POST", "/ipc/plugin:app%7Cversion", "{}").status, 200);
  const size_t before = open_descriptors(pid_);
  for (int i = 0; i < 5000; ++i) {
    const bool with_token = i % 2 == 0;
    ASSERT_EQ(request("POST", "/ipc/plugin:app%7Cversion", "{}", with_token).status, with_token ? 200 : 403) << i;
  }
  size_t now = 0;
  EXPECT_TRUE(testing::wait_until([&] { return (now = open_descriptors(pid_)) <= before; }))
      << now << " descriptors open, " << before << " before";
}

// A connection to the bridge that has not connected yet when this returns; the caller closes it.
int connect_without_waiting(const std::string& url) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  EXPECT_TRUE(connected == 0 || errno == EINPROGRESS) << std::strerror(errno);
  return fd;
}

// Connections that send nothing hold a descriptor each. More of them than the program may open must not stop it
// from accepting: once they are gone it answers again.
TEST_F(Bridge, MoreIdleConnectionsThanDescriptorsLeaveItAnswering) {
  ASSERT_EQ(request("POST", "/ipc/plugin:app%7Cversion", "{}").status, 200);
  rlimit limit{};
  ASSERT_EQ(prlimit(pid_, RLIMIT_NOFILE, nullptr, &limit), 0);
  // Far below the usual 1,024, so the test opens few connections.
  limit.rlim_cur = open_descriptors(pid_) + 64;
  ASSERT_EQ(prlimit(pid_, RLIMIT_NOFILE, &limit, nullptr), 0);
  std::vector<int> idle(limit.rlim_cur + 32);
  for (int& fd : idle) fd = connect_without_waiting(url_);
  size_t now = 0;
  EXPECT_TRUE(testing::wait_until([&] { return (now = open_descriptors(pid_)) + 2 >= limit.rlim_cur; }))
      << now << " descriptors open, " << limit.rlim_cur << " allowed";
  for (const int fd : idle) close(fd);
  EXPECT_EQ(request("POST", "/ipc/plugin:app%7Cversion", "{}").status, 200);
}

// A connection that never sends a request is closed by the bridge before long; one whose request is still being
// answered, as the event stream always is, stays open however long it lasts.
TEST_F(Bridge, ConnectionsThatSendNothingAreClosedWhileAnsweredOnesStay) {
  testing::BridgeEvents events(url_, token_);
  ASSERT_TRUE(events.connected());
  const std::vector<int> idle = {connect_without_waiting(url_), connect_without_waiting(url_),
                                 connect_without_waiting(url_)};
  for (const int fd : idle) {
    pollfd closed{fd, POLLIN, 0};
    EXPECT_EQ(poll(&closed, 1, static_cast<int>(std::chrono::milliseconds(testing::kPatience).count())), 1);
    char byte = 0;
    EXPECT_EQ(recv(fd, &byte, 1, 0), 0) << "the bridge closed the connection";
    close(fd);
  }
  EXPECT_EQ(Json::parse(request("POST", "/events/after-the-idle-ones", "{}").body)["ok"], true);
  const std::vector<Json> received = events.after(0, 1);
  ASSERT_EQ(received.size(), 1u) << "the event stream was closed with the idle connections";
  EXPECT_EQ(received[0]["event"], "after-the-idle-ones");
}

TEST_F(Bridge, CommandsAndShellCallsAnswerInTheEnvelope) {
  EXPECT_EQ(ipc("nope", Json::object()), (Json{{"ok", false}, {"error", "Command nope not found"}}));
  EXPECT_EQ(ipc("launch_state", {{"ignored", {1, "two"}}})["value"]["productOnboardingSeen"], false);
  EXPECT_EQ(ipc("plugin:app|version", Json::object()), (Json{{"ok", true}, {"value", "1.0.1"}}));
  EXPECT_EQ(ipc("plugin:window|theme", {{"label", "main"}}), (Json{{"ok", true}, {"value", "dark"}}));
  EXPECT_EQ(ipc("plugin:window|set_background_color", {{"label", "main"}, {"color", "#ffffff"}})["value"], nullptr);
  EXPECT_EQ(ipc("plugin:dialog|open", {{"directory", true}}), (Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(ipc("plugin:opener|open_url", {{"url", "https://example.com"}}),
            (Json{{"ok", false}, {"error", "Command plugin:opener|open_url not allowed"}}));
  Reply malformed = request("POST", "/ipc/launch_state", "{not json");
  EXPECT_EQ(Json::parse(malformed.body)["ok"], false);
}

// A body built to be slow to read is refused at once, and the program answers other calls meanwhile.
TEST_F(Bridge, AHostileBodyIsRefusedQuicklyWhileOtherCommandsAnswer) {
  std::string many_keys = "{\"id\":\"a\"";
  for (int i = 0; i < 200'000; ++i) many_keys += ",\"k" + std::to_string(i) + "\":0";
  many_keys += "}";
  Reply refused;
  std::chrono::steady_clock::duration took{};
  std::thread hostile([&] {
    const auto start = std::chrono::steady_clock::now();
    refused = request("POST", "/ipc/metadata_set", many_keys);
    took = std::chrono::steady_clock::now() - start;
  });
  EXPECT_EQ(ipc("launch_state", Json::object())["ok"], true);
  hostile.join();
  EXPECT_EQ(Json::parse(refused.body, nullptr, false),
            (Json{{"ok", false},
                  {"error",
                   "invalid args for command `metadata_set`: the arguments hold more than 100000 keys in "
                   "one object or 1000000 in all"}}));
  // A deadline, not a measure: generous enough for a loaded machine.
  EXPECT_LT(took, std::chrono::seconds(20));

  const Reply too_large = request("POST", "/ipc/metadata_set", "\"" + std::string(16u << 20, 'a') + "\"");
  EXPECT_EQ(Json::parse(too_large.body, nullptr, false),
            (Json{{"ok", false},
                  {"error", "invalid args for command `metadata_set`: the arguments are larger than 16 MiB"}}));
  EXPECT_EQ(ipc("stores_status", Json::object())["ok"], true);
}

// The resident memory of a process, in KiB.
long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// Sends a request's head and then `body` (in pieces, as the socket takes it) over a connection of its own, and
// gives what the bridge answered, read until it closes the connection.
std::string raw_exchange(const std::string& url, const std::string& head, const std::string& body = "") {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(std::stoi(url.substr(url.rfind(':') + 1))));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
  const std::string sent = head + body;
  for (std::size_t at = 0; at < sent.size();) {
    const ssize_t wrote = send(fd, sent.data() + at, sent.size() - at, MSG_NOSIGNAL);
    if (wrote <= 0) break;
    at += static_cast<std::size_t>(wrote);
  }
  std::string answer;
  char buffer[4096];
  for (;;) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(std::chrono::milliseconds(testing::kPatience).count())) != 1) break;
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return answer;
}

// A request is judged by its head: one without the token, or whose body is larger than any call may be, is
// answered before a byte of its body is sent (the client asked to hear first), so a declared 512 MiB costs the
// program nothing. A body that comes anyway is dropped as it arrives, and one of undeclared length is cut off at
// the limit.
TEST_F(Bridge, ABodyIsJudgedByTheHeadBeforeItIsRead) {
  const long before = resident_kib(pid_);
  const auto head = [&](const std::string& path, const std::string& token, const std::string& length_and_more) {
    std::string text = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.empty()) text += "X-Glimbra-Token: " + token + "\r\n";
    return text + length_and_more + "\r\n";
  };
  const std::string huge = "Content-Length: 536870912\r\nExpect: 100-continue\r\n";
  struct Case {
    const char* name;
    std::string head;
    std::string answer_start;
    std::string answer_part;
  };
  const std::vector<Case> cases = {
      {"no token", head("/ipc/launch_state", "", huge), "HTTP/1.1 403", "forbidden"},
      {"a wrong token", head("/ipc/launch_state", std::string(token_.size(), 'a'), huge), "HTTP/1.1 403", "forbidden"},
      {"a call too large", head("/ipc/metadata_set", token_, huge), "HTTP/1.1 200",
       R"({"ok":false,"error":"invalid args for command `metadata_set`: the arguments are larger than 16 MiB"})"},
      {"an event too large", head("/events/update-available", token_, huge), "HTTP/1.1 413", "too large"},
  };
  for (const Case& c : cases) {
    const std::string answer = raw_exchange(url_, c.head);
    EXPECT_EQ(answer.rfind(c.answer_start, 0), 0u) << c.name << ": " << answer;
    EXPECT_NE(answer.find(c.answer_part), std::string::npos) << c.name << ": " << answer;
  }
  EXPECT_LT(resident_kib(pid_) - before, 64 * 1024) << "nothing was set aside for the bodies announced";

  // A client that does not ask first is answered once its body is in, none of it kept.
  const std::string body(32u << 20, 'x');
  const std::string forbidden = raw_exchange(
      url_, head("/ipc/launch_state", "", "Content-Length: " + std::to_string(body.size()) + "\r\n"), body);
  EXPECT_EQ(forbidden.rfind("HTTP/1.1 403", 0), 0u) << forbidden;

  std::string chunked;
  const std::string piece(1u << 20, 'x');
  for (int i = 0; i < 17; ++i) chunked += "100000\r\n" + piece + "\r\n";
  chunked += "0\r\n\r\n";
  const std::string cut =
      raw_exchange(url_, head("/ipc/metadata_set", token_, "Transfer-Encoding: chunked\r\n"), chunked);
  EXPECT_EQ(cut.rfind("HTTP/1.1 200", 0), 0u) << cut;
  EXPECT_NE(cut.find("the arguments are larger than 16 MiB"), std::string::npos) << cut;
  EXPECT_EQ(ipc("launch_state", Json::object())["ok"], true);
}

TEST_F(Bridge, ServesTheEmbeddedPageMarkedForTheBridge) {
  Reply index = request("GET", "/");
  EXPECT_EQ(index.status, 200);
  EXPECT_NE(index.body.find("<meta name=\"glimbra-transport\" content=\"bridge\" />"), std::string::npos);
  EXPECT_NE(index.headers.find("Content-Type: text/html"), std::string::npos);
  EXPECT_NE(index.headers.find("connect-src 'self'"), std::string::npos) << index.headers;
  EXPECT_NE(index.headers.find("script-src 'self' 'sha256-"), std::string::npos) << index.headers;

  Reply boot = request("GET", "/theme-boot.js");
  EXPECT_EQ(boot.status, 200);
  EXPECT_EQ(boot.body, read_file(fs::path(GLIMBRA_SOURCE_DIR) / "dist" / "theme-boot.js"));
  EXPECT_NE(boot.headers.find("Content-Type: text/javascript"), std::string::npos);
  EXPECT_EQ(boot.headers.find("Content-Security-Policy"), std::string::npos);
  EXPECT_EQ(request("GET", "/no/such/file.js").status, 404);
  EXPECT_EQ(request("DELETE", "/").status, 405);
}

// The metadata store's file is a folder, so the store starts unreadable; once the folder is gone the
// stores-recovered poller announces it.
class BridgeWithUnreadableStore : public Bridge {
 protected:
  void prepare(const fs::path& data) override { fs::create_directories(data / "library-metadata.json"); }
};

TEST_F(BridgeWithUnreadableStore, EventsStreamToTheClientIntact) {
  testing::BridgeEvents events(url_, token_);
  ASSERT_TRUE(events.connected());
  EXPECT_EQ(ipc("stores_status", Json::object())["value"].size(), 1u);
  fs::remove(root_ / "data" / "com.glimapp.GlimbraPro" / "library-metadata.json");
  const std::vector<Json> received = events.after(0, 1);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0], (Json{{"event", "stores-recovered"}, {"payload", nullptr}}));
}

TEST_F(Bridge, ATestAnnouncesAnEventToThePage) {
  EXPECT_EQ(Json::parse(request("POST", "/events/Not%20an%20event", "{}").body)["ok"], false);
  EXPECT_EQ(Json::parse(request("POST", "/events/update-available", "{not json").body)["ok"], false);
  testing::BridgeEvents events(url_, token_);
  ASSERT_TRUE(events.connected());
  Json status = {{"enabled", true}, {"available", true}, {"version", "9.0.0"}};
  EXPECT_EQ(Json::parse(request("POST", "/events/update-available", status.dump()).body)["ok"], true);
  const std::vector<Json> received = events.after(0, 1);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0], (Json{{"event", "update-available"}, {"payload", status}}));
}

TEST_F(Bridge, ThumbnailRequestsReachTheThumbnailScheme) {
  Reply thumb = request("GET", "/thumb/abc?v=1-2&size=grid");
  // No library is open, so the thumbnail scheme knows no capture.
  EXPECT_EQ(thumb.status, 404);
  EXPECT_EQ(thumb.body, "");
}

TEST_F(Bridge, FocusAndCloseDriveTheWindowHandlersAndCloseEndsTheProcess) {
  EXPECT_EQ(Json::parse(request("POST", "/window/focus").body), (Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(Json::parse(request("POST", "/window/close").body), (Json{{"ok", true}, {"value", nullptr}}));
  EXPECT_EQ(wait_exit(), 0);
}

TEST_F(Bridge, SigtermTakesTheExitPath) {
  kill(pid_, SIGTERM);
  EXPECT_EQ(wait_exit(), 0);
}

}  // namespace
}  // namespace glimbra
