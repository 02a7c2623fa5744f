// A private D-Bus session bus for a test, and services on it that stand in for the desktop's own: each answers on
// a thread of its own, with its own main context, as a separate program would.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace glimbra::testing {

// Its own dbus-daemon on a socket in a temporary folder, ended with the object. The constructor points
// DBUS_SESSION_BUS_ADDRESS at it: GIO keeps one session bus per process, so a suite makes it before anything
// connects (a global test environment).
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
  const std::string& address() const { return address_; }

 private:
  std::filesystem::path folder_;
  std::string address_;
  pid_t daemon_ = -1;
};

// One object of one interface at `path`, under the well-known `name`, on the bus at `address`. `answer` gets each
// method call and returns its reply (nullptr for none); it runs on the service's thread. The constructor returns
// once the name is owned (see `ready`); the destructor gives the name up.
class BusService {
 public:
  using Answer = std::function<GVariant*(const std::string& method, GVariant* parameters)>;

  BusService(const std::string& address, const std::string& name, const std::string& path, const std::string& xml,
             Answer answer);
  ~BusService();
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  bool ready() const { return ready_; }
  // Sends a signal from the object, as its owner.
  void emit(const std::string& interface, const std::string& signal, GVariant* parameters);

 private:
  void serve(const std::string& address, const std::string& xml);

  std::string name_;
  std::string path_;
  Answer answer_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool ready_ = false;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
};

}  // namespace glimbra::testing
