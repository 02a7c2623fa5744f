// The loopback test bridge: the back end behind HTTP on 127.0.0.1 for browser tests, without any window. Besides the
// page's own routes it lets a test announce a back-end event to the page: POST /events/<name> with the payload.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "program/app_context.h"
#include "shell/bridge_listener.h"
#include "shell/builder.h"
#include "shell/gobject_ptr.h"

// libsoup's own declarations of its types, so this header needs no libsoup.h.
typedef struct _SoupServer SoupServer;                // NOLINT(bugprone-reserved-identifier)
typedef struct _SoupServerMessage SoupServerMessage;  // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

class TestBridge final : public AppHandle {
 public:
  // `html_policy` goes with every HTML file; it must allow connect-src 'self', as the page fetches from the bridge.
  TestBridge(const AppContext& context, Builder builder, std::string html_policy);
  ~TestBridge() override;

  // Runs set-up, listens on a random loopback port, prints
  // "GLIMBRA_TEST_BRIDGE http://127.0.0.1:<port> <token>" and serves until the close request; returns 0.
  int run(RunEventHandler run_event);
  // The exit path, as when the window closes (also taken on SIGTERM and SIGINT).
  void close_all_windows();

  void emit(const std::string& name, const Json& payload) override;
  Window* window(const std::string&) override { return nullptr; }
  Runtime& runtime() override { return runtime_; }

 private:
  void screen(SoupServerMessage* message);
  void refuse_too_large(SoupServerMessage* message);
  void handle(SoupServerMessage* message);
  void handle_ipc(SoupServerMessage* message, const std::string& name);
  void handle_events(SoupServerMessage* message);
  void handle_emit(SoupServerMessage* message, const std::string& name);
  void handle_thumb(SoupServerMessage* message, const std::string& rest, const std::string& query);
  void shell_call(const std::string& name, const Json& args, const CommandReply& reply);

  const AppContext& context_;
  Builder builder_;
  std::string html_policy_;
  std::string token_;
  RunEventHandler run_event_;
  GObjectPtr<SoupServer> server_;
  std::unique_ptr<BridgeListener> listener_;  // dropped before the server it hands connections to
  std::set<SoupServerMessage*> event_streams_;
  std::deque<SoupServerMessage*> stream_order_;  // the event streams, oldest first
  size_t open_requests_ = 0;                     // accepted and not finished
  bool closing_ = false;
  bool finished_ = false;
  // Last, so its workers stop before anything they may reach goes away.
  Runtime runtime_;
};

}  // namespace glimbra::shell
