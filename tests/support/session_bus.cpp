#include "support/session_bus.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include "support/wait.h"

namespace glimbra::testing {

namespace {

// A connection of its own to the bus at `address`, as another program has.
GDBusConnection* connect_to_bus(const std::string& address, GError** error) {
  // These flags make the connection authenticate and say Hello, so it gets a unique name of its
  // own rather than sharing the process's session connection.
  return g_dbus_connection_new_for_address_sync(address.c_str(),
                                                GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                     G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                nullptr, nullptr, error);
}

// A call to the bus itself on the session bus this process uses; its reply, or null.
GVariant* ask_the_bus(const char* method, const std::string& name, const char* reply_type) {
  // The process-wide session connection comes with a new reference, dropped after the call; errors
  // are discarded, so any failure, an unknown name included, gives null.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
      g_variant_new("(s)", name.c_str()), G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  g_object_unref(bus);
  return reply;
}

}  // namespace

PrivateSessionBus::PrivateSessionBus() {
  // mkdtemp fills in the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/glimbra-bus-XXXXXX";
  if (!::mkdtemp(pattern)) {
    ADD_FAILURE() << "no folder for the private bus";
    return;
  }
  folder_ = pattern;
  // With --fork the command returns once the daemon is up; the address and then the pid are
  // printed on stdout, one line each, which popen reads.
  const std::string command = "dbus-daemon --session --address=unix:path=" + (folder_ / "bus").string() +
                              " --nopidfile --fork --print-address=1 --print-pid=1";
  FILE* started = ::popen(command.c_str(), "r");
  char address[512];
  char pid[64];
  // Both lines must arrive; otherwise daemon_ stays -1 and the destructor signals nothing.
  const bool read = started && ::fgets(address, sizeof address, started) && ::fgets(pid, sizeof pid, started);
  if (started) ::pclose(started);
  if (!read) {
    ADD_FAILURE() << "dbus-daemon did not start";
    return;
  }
  address_ = address;
  // fgets keeps the line's newline, so trailing newlines are cut from the address.
  address_.erase(address_.find_last_not_of('\n') + 1);
  daemon_ = std::stoi(pid);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
  if (daemon_ > 0) ::kill(daemon_, SIGTERM);
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

BusService::BusService(const std::string& address, const std::string& name, const std::string& path,
                       const std::string& xml, Answer answer)
    : name_(name), path_(path), answer_(std::move(answer)) {
  // The thread captures this, so the destructor must join it before any member goes.
  thread_ = std::thread([this, address, xml] { serve(address, xml); });
  std::unique_lock lock(mutex_);
  // A timeout only records a failure; the constructor returns either way.
  if (!changed_.wait_for(lock, kPatience, [this] { return started_; })) ADD_FAILURE() << name_ << " never started";
}

BusService::~BusService() {
  {
    std::lock_guard lock(mutex_);
    // loop_ is read under mutex_, as serve sets and clears it under the same lock.
    if (loop_) g_main_loop_quit(loop_);
  }
  if (thread_.joinable()) thread_.join();
}

void BusService::emit(const std::string& interface, const std::string& signal, GVariant* parameters) {
  GError* error = nullptr;
  if (!g_dbus_connection_emit_signal(connection_, nullptr, path_.c_str(), interface.c_str(), signal.c_str(), parameters,
                                     &error)) {
    ADD_FAILURE() << "signal " << signal << ": " << error->message;
    g_error_free(error);
  }
  // The flush sends the signal before emit returns, so a test can start waiting for it at once.
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

void BusService::serve(const std::string& address, const std::string& xml) {
  GMainContext* context = g_main_context_new();
  // Made thread-default before connecting, so the method handler and the name callbacks dispatch
  // on this thread's loop.
  g_main_context_push_thread_default(context);
  GError* error = nullptr;
  connection_ = connect_to_bus(address, &error);
  GDBusNodeInfo* node = connection_ ? g_dbus_node_info_new_for_xml(xml.c_str(), &error) : nullptr;
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  if (node) {
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer data) {
          auto* self = static_cast<BusService*>(data);
          // A null reply from answer_ sends a reply with no values.
          g_dbus_method_invocation_return_value(invocation, self->answer_(method, parameters));
        },
        nullptr,
        nullptr,
        {}};
    // Only the first interface in the XML is exported.
    g_dbus_connection_register_object(connection_, path_.c_str(), node->interfaces[0], &vtable, this, nullptr, nullptr);
    // Winning the name sets ready_ as well as started_; losing it sets started_ alone, so ready()
    // tells which happened.
    g_bus_own_name_on_connection(
        connection_, name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, gpointer data) {
          auto* self = static_cast<BusService*>(data);
          std::lock_guard lock(self->mutex_);
          self->ready_ = true;
          self->started_ = true;
          self->changed_.notify_all();
        },
        [](GDBusConnection*, const gchar*, gpointer data) {
          auto* self = static_cast<BusService*>(data);
          std::lock_guard lock(self->mutex_);
          self->started_ = true;
          self->changed_.notify_all();
        },
        this, nullptr);
    {
      std::lock_guard lock(mutex_);
      loop_ = loop;
    }
    g_main_loop_run(loop);
    {
      std::lock_guard lock(mutex_);
      loop_ = nullptr;
    }
    g_dbus_node_info_unref(node);
  } else {
    // A failed connection or XML parse still sets started_, so the constructor stops waiting.
    ADD_FAILURE() << name_ << " could not start: " << (error ? error->message : "?");
    std::lock_guard lock(mutex_);
    started_ = true;
    changed_.notify_all();
  }
  g_clear_error(&error);
  g_main_loop_unref(loop);
  if (connection_) {
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

BusMonitor::BusMonitor(const std::string& address, const std::string& match_rule) {
  GError* error = nullptr;
  connection_ = connect_to_bus(address, &error);
  if (!connection_) {
    ADD_FAILURE() << "no connection for the monitor: " << error->message;
    g_clear_error(&error);
    return;
  }
  // A monitor that sends anything is put off the bus, so the calls it sees go no further than the filter, which
  // would otherwise answer them as calls to an object it does not have. The filter runs on GDBus's own thread.
  g_dbus_connection_add_filter(
      connection_,
      [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) -> GDBusMessage* {
        // Signals, replies and outgoing messages pass on unchanged.
        if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL) return message;
        // data is the heap-held shared_ptr passed below; the destroy notify deletes it when the
        // filter goes, so Seen lives as long as the filter can run.
        auto& seen = **static_cast<std::shared_ptr<Seen>*>(data);
        const char* sender = g_dbus_message_get_sender(message);
        {
          std::lock_guard lock(seen.mutex);
          // A call without a sender is kept as an empty string, so every call is counted.
          seen.callers.emplace_back(sender ? sender : "");
        }
        // A filter that drops a message owns it, so its reference is released before returning
        // null.
        g_object_unref(message);
        return nullptr;
      },
      new std::shared_ptr<Seen>(seen_), [](gpointer data) { delete static_cast<std::shared_ptr<Seen>*>(data); });
  // BecomeMonitor takes a null-terminated string array (^as) and a flags word of 0.
  const char* rules[] = {match_rule.c_str(), nullptr};
  GVariant* reply = g_dbus_connection_call_sync(
      connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Monitoring", "BecomeMonitor",
      g_variant_new("(^asu)", rules, 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    ADD_FAILURE() << "the bus did not take the monitor: " << error->message;
    g_clear_error(&error);
    return;
  }
  g_variant_unref(reply);
}

BusMonitor::~BusMonitor() {
  if (!connection_) return;
  g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  g_object_unref(connection_);
}

std::vector<std::string> BusMonitor::callers() {
  std::lock_guard lock(seen_->mutex);
  return seen_->callers;
}

pid_t bus_peer_pid(const std::string& unique_name) {
  GVariant* reply = ask_the_bus("GetConnectionUnixProcessID", unique_name, "(u)");
  // Any failed call gives -1, a name that is gone included.
  if (!reply) return -1;
  guint32 pid = 0;
  g_variant_get(reply, "(u)", &pid);
  g_variant_unref(reply);
  return static_cast<pid_t>(pid);
}

std::string bus_name_owner(const std::string& name) {
  GVariant* reply = ask_the_bus("GetNameOwner", name, "(s)");
  if (!reply) return {};
  const gchar* owner = nullptr;
  g_variant_get(reply, "(&s)", &owner);
  // owner points into reply, so it is copied before the unref.
  std::string text = owner;
  g_variant_unref(reply);
  return text;
}

}  // namespace glimbra::testing
