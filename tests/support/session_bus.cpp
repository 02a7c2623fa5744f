#include "support/session_bus.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include "support/wait.h"

namespace glimbra::testing {

PrivateSessionBus::PrivateSessionBus() {
  char pattern[] = "/tmp/glimbra-bus-XXXXXX";
  if (!::mkdtemp(pattern)) {
    ADD_FAILURE() << "no folder for the private bus";
    return;
  }
  folder_ = pattern;
  const std::string command = "dbus-daemon --session --address=unix:path=" + (folder_ / "bus").string() +
                              " --nopidfile --fork --print-address=1 --print-pid=1";
  FILE* started = ::popen(command.c_str(), "r");
  char address[512];
  char pid[64];
  const bool read = started && ::fgets(address, sizeof address, started) && ::fgets(pid, sizeof pid, started);
  if (started) ::pclose(started);
  if (!read) {
    ADD_FAILURE() << "dbus-daemon did not start";
    return;
  }
  address_ = address;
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
  thread_ = std::thread([this, address, xml] { serve(address, xml); });
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, kPatience, [this] { return started_; })) ADD_FAILURE() << name_ << " never started";
}

BusService::~BusService() {
  {
    std::lock_guard lock(mutex_);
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
  g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

void BusService::serve(const std::string& address, const std::string& xml) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GError* error = nullptr;
  connection_ =
      g_dbus_connection_new_for_address_sync(address.c_str(),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error);
  GDBusNodeInfo* node = connection_ ? g_dbus_node_info_new_for_xml(xml.c_str(), &error) : nullptr;
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  if (node) {
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer data) {
          auto* self = static_cast<BusService*>(data);
          g_dbus_method_invocation_return_value(invocation, self->answer_(method, parameters));
        },
        nullptr,
        nullptr,
        {}};
    g_dbus_connection_register_object(connection_, path_.c_str(), node->interfaces[0], &vtable, this, nullptr, nullptr);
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

}  // namespace glimbra::testing
