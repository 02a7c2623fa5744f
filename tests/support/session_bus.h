// A private D-Bus session bus for a test, and services on it that stand in for the desktop's own: each answers on
// a thread of its own, with its own main context, as a separate program would.
#pragma once

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// A private bus for a whole suite, as a global test environment: added before any other, so it exists before
// anything in the process connects to a session bus.
class PrivateBusEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { bus = std::make_unique<PrivateSessionBus>(); }
  void TearDown() override { bus.reset(); }
  static inline std::unique_ptr<PrivateSessionBus> bus;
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

// Watches the bus at `address` as a monitor (org.freedesktop.DBus.Monitoring), keeping the sender of every method
// call that `match_rule` selects: what a program was asked, and by whom, without being the one asked.
class BusMonitor {
 public:
  BusMonitor(const std::string& address, const std::string& match_rule);
  ~BusMonitor();
  BusMonitor(const BusMonitor&) = delete;
  BusMonitor& operator=(const BusMonitor&) = delete;

  // The unique names of the callers seen so far, in order.
  std::vector<std::string> callers();

 private:
  struct Seen {
    std::mutex mutex;
    std::vector<std::string> callers;
  };
  GDBusConnection* connection_ = nullptr;
  // Shared with the filter, which may still run on GDBus's thread while the monitor goes.
  std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
};

// The process behind a unique name on the session bus this process uses; -1 when it is gone.
pid_t bus_peer_pid(const std::string& unique_name);

// The unique name that owns `name` on the session bus this process uses; empty when none does.
std::string bus_name_owner(const std::string& name);

}  // namespace glimbra::testing
