// The test bridge's loopback listener: accepts connections for its HTTP server whatever happens, and closes those
// that send no request for a while, so idle clients cannot use up the program's descriptors.
#pragma once

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "shell/gobject_ptr.h"

// libsoup's and GIO's own declarations of their types, so this header needs neither library's header.
typedef struct _SoupServer SoupServer;                // NOLINT(bugprone-reserved-identifier)
typedef struct _SoupServerMessage SoupServerMessage;  // NOLINT(bugprone-reserved-identifier)
typedef struct _GSocket GSocket;                      // NOLINT(bugprone-reserved-identifier)

namespace glimbra::shell {

// A connection that has sent no whole request for this long is closed.
inline constexpr std::chrono::milliseconds kBridgeIdleLimit{5000};

class BridgeListener {
 public:
  // Listens on 127.0.0.1 at a port of the system's choosing and hands every connection to `server`, on the
  // default main context. Null, with the reason in `error`, when it cannot listen.
  static std::unique_ptr<BridgeListener> listen(SoupServer* server, std::string& error);
  ~BridgeListener();
  BridgeListener(const BridgeListener&) = delete;
  BridgeListener& operator=(const BridgeListener&) = delete;

  int port() const { return port_; }

  // The server has read a whole request from this message's client: its connection is no longer idle.
  void note_request(SoupServerMessage* message);

 private:
  struct Waiting {
    GObjectPtr<GSocket> socket;
    guint timer = 0;
  };

  BridgeListener(SoupServer* server, GObjectPtr<GSocket> socket, int port);

  void watch();
  gboolean accept_ready();
  void hand_over(GSocket* client);
  void close_idle(std::uint16_t client_port);
  // Stops watching the connection from this port, if one is watched (a port given out again is a new one's).
  void forget(std::uint16_t client_port);

  SoupServer* server_;
  GObjectPtr<GSocket> socket_;
  int port_;
  guint watch_ = 0;  // the source that waits for connections, or the timer that starts it again
  // The connections that have not sent a whole request yet, by their client's port (all come from 127.0.0.1).
  std::map<std::uint16_t, Waiting> waiting_;
};

}  // namespace glimbra::shell
