#include "shell/bridge_listener.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

namespace glimbra::shell {

namespace {

// After a failed accept (out of descriptors, most likely) the connection stays queued and the socket stays
// readable: waiting this long before the next try keeps the loop from spinning meanwhile.
constexpr guint kAcceptPauseMs = 100;
// Passed to the socket as its listen backlog.
constexpr int kBacklog = 128;

// What an idle connection's timer closes.
struct IdleTimer {
  // One is allocated per idle timer and deleted by that timer's destroy notify.
  BridgeListener* listener;
  std::uint16_t client_port;
};

std::uint16_t port_of(GSocketAddress* address) {
  // 0 stands for "no usable port"; hand_over refuses such a client and never stores 0 as a key.
  if (address == nullptr || !G_IS_INET_SOCKET_ADDRESS(address)) return 0;
  return g_inet_socket_address_get_port(G_INET_SOCKET_ADDRESS(address));
}

std::string error_text(GError* error, const char* fallback) {
  // Takes ownership of `error` and frees it; `fallback` is used when there is no GError.
  std::string text = error != nullptr ? error->message : fallback;
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

std::unique_ptr<BridgeListener> BridgeListener::listen(SoupServer* server, std::string& error) {
  GError* failure = nullptr;
  GObjectPtr<GSocket> socket(g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &failure));
  if (!socket) {
    error = error_text(failure, "cannot make a socket");
    return nullptr;
  }
  // Non-blocking, so accept reports would-block once the queue is empty instead of stalling the
  // main loop.
  g_socket_set_blocking(socket.get(), FALSE);
  g_socket_set_listen_backlog(socket.get(), kBacklog);
  // Port 0 lets the system pick a free port.
  const GObjectPtr<GSocketAddress> loopback(g_inet_socket_address_new_from_string("127.0.0.1", 0));
  // Short-circuit: listen is tried only after bind succeeded, so `failure` holds the error of
  // whichever call failed.
  if (!g_socket_bind(socket.get(), loopback.get(), TRUE, &failure) || !g_socket_listen(socket.get(), &failure)) {
    error = error_text(failure, "cannot listen");
    return nullptr;
  }
  // Read back because the port chosen at bind time is not otherwise known.
  const GObjectPtr<GSocketAddress> bound(g_socket_get_local_address(socket.get(), &failure));
  if (!bound) {
    error = error_text(failure, "no local address");
    return nullptr;
  }
  const int port = port_of(bound.get());
  // Plain new because the constructor is private to make_unique.
  std::unique_ptr<BridgeListener> listener(new BridgeListener(server, std::move(socket), port));
  // Started only once the object sits at its final heap address, since the callbacks keep `this`.
  listener->watch();
  return listener;
}

BridgeListener::BridgeListener(SoupServer* server, GObjectPtr<GSocket> socket, int port)
    : server_(server), socket_(std::move(socket)), port_(port) {}

BridgeListener::~BridgeListener() {
  // watch_ always names a live source: each source that returns G_SOURCE_REMOVE has already stored
  // its successor in watch_.
  if (watch_ != 0) g_source_remove(watch_);
  // Removing each pending timer runs its destroy notify, deleting its IdleTimer.
  for (auto& [client_port, waiting] : waiting_) g_source_remove(waiting.timer);
  g_socket_close(socket_.get(), nullptr);
}

void BridgeListener::watch() {
  GSource* source = g_socket_create_source(socket_.get(), G_IO_IN, nullptr);
  // The unary + turns the captureless lambda into the plain function pointer that GLib expects.
  g_source_set_callback(source, G_SOURCE_FUNC(+[](GSocket*, GIOCondition, gpointer self) -> gboolean {
                          return static_cast<BridgeListener*>(self)->accept_ready();
                        }),
                        this, nullptr);
  watch_ = g_source_attach(source, nullptr);
  // The context holds its own reference once the source is attached.
  g_source_unref(source);
}

gboolean BridgeListener::accept_ready() {
  for (;;) {
    GError* failure = nullptr;
    GSocket* client = g_socket_accept(socket_.get(), nullptr, &failure);
    if (client != nullptr) {
      hand_over(client);
      // The accept's reference is dropped here; hand_over takes its own with add_ref for any
      // connection it keeps.
      g_object_unref(client);
      continue;
    }
    const bool drained = g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
    g_error_free(failure);
    // Would-block means the queue is empty; the watch stays attached for the next connection.
    if (drained) return G_SOURCE_CONTINUE;
    // Whatever the failure, accepting goes on after the pause: idle connections closing meanwhile give their
    // descriptors back.
    watch_ = g_timeout_add(
        kAcceptPauseMs,
        +[](gpointer self) -> gboolean {
          static_cast<BridgeListener*>(self)->watch();
          return G_SOURCE_REMOVE;
        },
        this);
    // The watch is removed during the pause; the timer attaches a fresh one.
    return G_SOURCE_REMOVE;
  }
}

void BridgeListener::hand_over(GSocket* client) {
  const GObjectPtr<GSocketConnection> connection(g_socket_connection_factory_create_connection(client));
  const GObjectPtr<GSocketAddress> local(g_socket_get_local_address(client, nullptr));
  const GObjectPtr<GSocketAddress> remote(g_socket_get_remote_address(client, nullptr));
  const std::uint16_t client_port = port_of(remote.get());
  // A client without a local address or a client port is closed without reaching the server.
  if (!local || client_port == 0) {
    g_socket_close(client, nullptr);
    return;
  }
  // An older entry on the same port belongs to an earlier connection that reused it, so its timer
  // is dropped.
  forget(client_port);
  // One-shot timer of kBridgeIdleLimit, 5000 ms, carrying the listener and the port it should
  // close.
  const guint id = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(kBridgeIdleLimit.count()),
      +[](gpointer data) -> gboolean {
        const auto* expired = static_cast<IdleTimer*>(data);
        // Returning G_SOURCE_REMOVE then runs the destroy notify that deletes this IdleTimer.
        expired->listener->close_idle(expired->client_port);
        return G_SOURCE_REMOVE;
      },
      new IdleTimer{this, client_port}, +[](gpointer data) { delete static_cast<IdleTimer*>(data); });
  // Noted before the server takes it: a request already waiting in the socket is read, and handled, at once.
  waiting_.emplace(client_port, Waiting{add_ref(client), id});
  // If the server refuses the stream, the entry and its timer are dropped and the socket is
  // closed.
  if (!soup_server_accept_iostream(server_, G_IO_STREAM(connection.get()), local.get(), remote.get(), nullptr)) {
    forget(client_port);
    g_socket_close(client, nullptr);
  }
}

void BridgeListener::forget(std::uint16_t client_port) {
  const auto found = waiting_.find(client_port);
  if (found == waiting_.end()) return;
  // The timer is removed before the entry is erased, so it cannot fire for a port no longer
  // tracked.
  g_source_remove(found->second.timer);
  waiting_.erase(found);
}

void BridgeListener::close_idle(std::uint16_t client_port) {
  const auto found = waiting_.find(client_port);
  if (found == waiting_.end()) return;
  // The server reads the end of the stream and closes its side itself, giving the descriptor back.
  g_socket_shutdown(found->second.socket.get(), TRUE, TRUE, nullptr);
  // The timer is not removed here because it is the one running and removes itself.
  waiting_.erase(found);
}

void BridgeListener::note_request(SoupServerMessage* message) {
  // A message without a known remote port gives 0, which matches no entry.
  forget(port_of(soup_server_message_get_remote_address(message)));
}

}  // namespace glimbra::shell
