// The library's watcher: file-system events about its folder become one incremental rescan request per burst
// (500 ms after the last event, at most 2 s after the first).
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "library/library.h"
#include "platform/fs_watcher.h"

namespace glimbra::library {

constexpr std::chrono::milliseconds kQuietPeriod{500};
constexpr std::chrono::milliseconds kMaxBurst{2000};

// The text a path is compared by: its bytes without trailing "/". Linux names tell letter case apart.
std::string path_match_key(std::string_view path_text);

enum class ChannelWait : uint8_t { message, timed_out, closed };

// Empty messages from the watcher's thread to the "library-watch" thread.
class WatchChannel {
 public:
  void send();
  void close();
  // Waits for a message (forever when `timeout` is none) and takes it.
  ChannelWait wait(std::optional<std::chrono::steady_clock::duration> timeout);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t messages_ = 0;
  bool closed_ = false;
};

struct WatchFilter {
  std::shared_ptr<WatchChannel> channel;
  std::string root_key;
  std::string prefix;  // root_key + "/"
};

// Sends one message for an error delivery, or for an event with a path at or below the root.
void watch_event_filter(const WatchFilter& filter, const platform::WatchDelivery& delivery);

// What the debounce loop needs of the world; a fake clock drives it in tests.
class DebounceIo {
 public:
  virtual ~DebounceIo() = default;
  virtual std::chrono::steady_clock::time_point now() = 0;
  virtual ChannelWait wait(std::optional<std::chrono::steady_clock::duration> timeout) = 0;
  virtual bool library_closing() = 0;
  virtual void request_rescan() = 0;
};

// Body of the "library-watch" thread; returns when the channel closes or the library is closing.
void watch_debounce_loop(DebounceIo& io);

class LibraryWatcher {
 public:
  // Stops deliveries, closes the channel and waits for the "library-watch" thread, which ends at once.
  ~LibraryWatcher();

 private:
  friend std::unique_ptr<LibraryWatcher> start_library_watcher(const std::shared_ptr<Library>& library);
  std::shared_ptr<Library> library_;
  std::unique_ptr<platform::FsWatcher> fs_watcher_;
  std::shared_ptr<WatchChannel> channel_;
  std::thread thread_;
};

// Watches the root (recursively unless flat) and its parent (directly), and starts "library-watch". None when the
// root cannot be watched or the thread cannot start; the library then rescans only on requests. A root folder
// deleted, moved away or replaced is watched again wherever a folder stands at its path: on the events that
// report it, and at the start of every pass for changes that no event reported.
std::unique_ptr<LibraryWatcher> start_library_watcher(const std::shared_ptr<Library>& library);

}  // namespace glimbra::library
