// The program started with its loopback test bridge, over folders of the test's own, driven over HTTP.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace glimbra::testing {

// The envelopes that BridgeProcess::ipc answers with.
inline Json ipc_success(Json value) { return Json{{"ok", true}, {"value", std::move(value)}}; }
inline Json ipc_failure(const std::string& text) { return Json{{"ok", false}, {"error", text}}; }

class BridgeProcess {
 public:
  // Starts `glimbra-pro --test-bridge` with these variables replacing HOME and the XDG_* variables (a
  // variable given as none is left out) and waits for its address line. `started()` tells whether it came; when
  // the program ended instead, error_output() says what it wrote.
  BridgeProcess(const std::string& binary, const std::map<std::string, std::optional<std::string>>& environment);
  ~BridgeProcess();  // kills the program if it still runs
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  bool started() const { return !url_.empty(); }
  // The bridge's base address and the token every request carries.
  const std::string& url() const { return url_; }
  const std::string& token() const { return token_; }
  // Everything the program wrote to standard error, once it has ended.
  const std::string& error_output() const { return errors_; }

  // The envelope {"ok", "value"} or {"ok", "error"} of a command.
  Json ipc(const std::string& command, const Json& args = Json::object());
  // POST to a path of the bridge (such as /window/focus); the reply's body.
  std::string post(const std::string& path);

  void signal(int signal_number);
  // Waits for the program to end; its exit status, or -1 when a signal ended it.
  int wait_exit();

 private:
  std::string request(const std::string& path, const std::string& body);

  pid_t pid_ = -1;
  bool exited_ = false;
  int error_fd_ = -1;
  std::string url_, token_, errors_;
};

// The envelopes of a command's reply: {"ok": true, "value": ...} and {"ok": false, "error": ...}.
Json success(Json value);
Json failure(const std::string& text);

// The id of the capture at one of these paths among the captures of both sources, once a scan lists it; empty
// when none does within the tests' patience.
std::string listed_capture_id(BridgeProcess& program, const std::vector<std::string>& paths);

// The id of the Glimbra folder's project of that name in the latest snapshot; empty when there is none.
std::string project_id_named(BridgeProcess& program, const std::string& name);

}  // namespace glimbra::testing
