/*
 * Starts the program with --test-bridge through posix_spawn, passing it the current environment
 * with the given variables replaced or removed. It then reads the address and token that the
 * program prints as its first line of standard output. Standard error stays in a pipe that
 * wait_exit drains once the program has ended. Requests go out as libcurl POSTs carrying the token
 * header, and ipc wraps them as JSON commands. The free helpers read capture and project ids from
 * those replies, and the capture lookup polls until a scan lists the capture.
 */
#include "bridge_process.h"

#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>
#include <vector>

#include "wait.h"

extern char** environ;

namespace glimbra::testing {

namespace {

bool replaced(std::string_view entry, const std::map<std::string, std::optional<std::string>>& environment) {
  auto equals = entry.find('=');
  // Compares only the name before "=": "HOME=/tmp/x" matches the key "HOME", so the given value,
  // or its absence, takes the place of the inherited one.
  return environment.contains(std::string(entry.substr(0, equals)));
}

}  // namespace

BridgeProcess::BridgeProcess(const std::string& binary,
                             const std::map<std::string, std::optional<std::string>>& environment) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry) {
    if (!replaced(*entry, environment)) entries.emplace_back(*entry);
  }
  for (const auto& [name, value] : environment) {
    if (value) entries.push_back(name + "=" + *value);
  }
  std::vector<char*> env;
  env.reserve(entries.size() + 1);
  // env points into the strings held in entries, so entries must not change before the spawn; the
  // extra reserved slot holds the null that ends the list.
  for (std::string& entry : entries) env.push_back(entry.data());
  env.push_back(nullptr);

  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  // The child gets the write ends as its standard output and standard error, and drops the read
  // ends.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  char* argv[] = {const_cast<char*>(binary.c_str()), const_cast<char*>("--test-bridge"), nullptr};
  int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write ends, so a read sees end of file once the child has ended or
  // closed its output.
  close(out[1]);
  close(err[1]);
  error_fd_ = err[0];
  FILE* output = fdopen(out[0], "r");
  if (spawned != 0) {
    pid_ = -1;
    fclose(output);
    return;
  }
  char line[512] = {};
  char url[256] = {}, token[256] = {};
  const bool got_line = fgets(line, sizeof line, output) != nullptr;
  // %255s keeps each field within its 256-byte buffer; a first line in any other form leaves url_
  // empty, so started() is false.
  if (got_line && std::sscanf(line, "GLIMBRA_TEST_BRIDGE %255s %255s", url, token) == 2) {
    url_ = url;
    token_ = token;
  }
  fclose(output);
  // Ended before offering its bridge: what it said on the way out tells why.
  if (!got_line) wait_exit();
}

BridgeProcess::~BridgeProcess() {
  // Only a program not yet reaped by wait_exit is killed, and it is waited for so that no zombie
  // is left.
  if (pid_ > 0 && !exited_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (error_fd_ >= 0) close(error_fd_);
}

std::string BridgeProcess::request(const std::string& path, const std::string& sent) {
  std::string body;
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, (url_ + path).c_str());
  curl_easy_setopt(curl, CURLOPT_POST, 1L);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, sent.c_str());
  curl_slist* headers = curl_slist_append(nullptr, ("X-Glimbra-Token: " + token_).c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* target) {
        static_cast<std::string*>(target)->append(data, size * count);
        return size * count;
      });
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(kPatience.count()));
  curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return body;
}

std::string BridgeProcess::post(const std::string& path) { return request(path, ""); }

Json BridgeProcess::ipc(const std::string& command, const Json& args) {
  return Json::parse(request("/ipc/" + command, args.dump()), nullptr, false);
}

void BridgeProcess::signal(int signal_number) { kill(pid_, signal_number); }

int BridgeProcess::wait_exit() {
  int status = 0;
  waitpid(pid_, &status, 0);
  exited_ = true;
  char buffer[4096];
  // Reads until end of file, which comes once the child's copies of the write end are closed.
  for (ssize_t got; (got = read(error_fd_, buffer, sizeof buffer)) > 0;)
    errors_.append(buffer, static_cast<size_t>(got));
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Json success(Json value) { return Json{{"ok", true}, {"value", std::move(value)}}; }

Json failure(const std::string& text) { return Json{{"ok", false}, {"error", text}}; }

std::string listed_capture_id(BridgeProcess& program, const std::vector<std::string>& paths) {
  std::string id;
  wait_until([&] {
    Json all = Json::array();
    const Json library = program.ipc("library_snapshot")["value"]["result"];
    // The library's captures come first, then the screenshots source's; a reply that lacks its
    // list adds nothing.
    if (library.is_object()) all.insert(all.end(), library["captures"].begin(), library["captures"].end());
    const Json shots = program.ipc("screenshots_state")["value"];
    if (shots.contains("captures")) all.insert(all.end(), shots["captures"].begin(), shots["captures"].end());
    for (const Json& capture : all) {
      for (const std::string& path : paths) {
        // A later match overwrites an earlier one, so when several captures match, the last one in
        // that order wins.
        if (capture["path"] == path) id = capture["id"].get<std::string>();
      }
    }
    return !id.empty();
  });
  return id;
}

std::string project_id_named(BridgeProcess& program, const std::string& name) {
  const Json snapshot = program.ipc("library_snapshot");
  for (const Json& project : snapshot["value"]["result"]["projects"]) {
    if (project["name"] == name) return project["id"];
  }
  return {};
}

}  // namespace glimbra::testing
