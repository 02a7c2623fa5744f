/*
 * Turns file-system events into incremental rescan requests for one library. The platform
 * watcher's callback filters each delivery by path and adds a message to a counting channel. The
 * "library-watch" thread runs the debounce loop over that channel and asks for one rescan per
 * burst. The destructor closes the channel after deliveries stop, and that close is what ends the
 * thread.
 */
#include "library/watcher.h"

#include "platform/threads.h"

namespace glimbra::library {

namespace {

using Clock = std::chrono::steady_clock;

class LiveDebounceIo final : public DebounceIo {
 public:
  LiveDebounceIo(std::shared_ptr<Library> library, std::shared_ptr<WatchChannel> channel)
      : library_(std::move(library)), channel_(std::move(channel)) {}
  Clock::time_point now() override { return Clock::now(); }
  ChannelWait wait(std::optional<Clock::duration> timeout) override { return channel_->wait(timeout); }
  bool library_closing() override { return library_is_closing(*library_); }
  void request_rescan() override { library::request_rescan(*library_, false); }

 private:
  std::shared_ptr<Library> library_;
  std::shared_ptr<WatchChannel> channel_;
};

}  // namespace

// Example: "/home/u/Pics//" gives "/home/u/Pics".
std::string path_match_key(std::string_view path_text) {
  std::string key(path_text);
  while (!key.empty() && key.back() == '/') key.pop_back();
  return key;
}

void WatchChannel::send() {
  {
    std::lock_guard lock(mutex_);
    // Messages sent after close are dropped.
    if (closed_) return;
    ++messages_;
  }
  changed_.notify_one();
}

void WatchChannel::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

ChannelWait WatchChannel::wait(std::optional<Clock::duration> timeout) {
  std::unique_lock lock(mutex_);
  const auto ready = [&] { return messages_ > 0 || closed_; };
  if (timeout) {
    if (!changed_.wait_for(lock, *timeout, ready)) return ChannelWait::timed_out;
  } else {
    changed_.wait(lock, ready);
  }
  // Messages sent before close are still handed out before closed is reported. Each wait takes
  // only one message, so N deliveries give N wakes.
  if (messages_ > 0) {
    --messages_;
    return ChannelWait::message;
  }
  return ChannelWait::closed;
}

void watch_event_filter(const WatchFilter& filter, const platform::WatchDelivery& delivery) {
  // An error delivery always sends a message, so every error leads to a rescan.
  if (delivery.error) {
    filter.channel->send();
    return;
  }
  for (const std::string& path : delivery.paths) {
    const std::string key = path_match_key(path);
    // The prefix includes the trailing slash: with root "/home/u/Pics", "/home/u/Pics/a.png"
    // matches and "/home/u/Pictures" does not.
    if (key == filter.root_key || key.compare(0, filter.prefix.size(), filter.prefix) == 0) {
      filter.channel->send();
      return;
    }
  }
}

void watch_debounce_loop(DebounceIo& io) {
  for (;;) {
    if (io.wait(std::nullopt) == ChannelWait::closed) return;
    const Clock::time_point first = io.now();
    // Clamped at zero, so a clock reading earlier than `first` cannot stretch `remaining` past 2
    // s.
    const auto elapsed = [&] { return std::max(Clock::duration::zero(), io.now() - first); };
    for (;;) {
      const Clock::duration remaining = std::max(Clock::duration::zero(), Clock::duration(kMaxBurst) - elapsed());
      const ChannelWait outcome = io.wait(std::min<Clock::duration>(kQuietPeriod, remaining));
      if (outcome == ChannelWait::closed) return;
      // Each message restarts the 500 ms wait, bounded by what is left of 2 s. Example: events at
      // 0, 300 and 600 ms give one request at about 1100 ms. An event every 100 ms gives one
      // request at 2000 ms.
      if (outcome == ChannelWait::timed_out || elapsed() >= kMaxBurst) break;
    }
    if (io.library_closing()) return;
    io.request_rescan();
  }
}

LibraryWatcher::~LibraryWatcher() {
  // The hook holds a raw pointer to fs_watcher_, so it is cleared before that watcher is
  // destroyed. Once the watcher is gone, no delivery can follow the channel's close.
  if (library_) set_pass_start_hook(*library_, {});
  fs_watcher_.reset();
  channel_->close();
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<LibraryWatcher> start_library_watcher(const std::shared_ptr<Library>& library) {
  auto channel = std::make_shared<WatchChannel>();
  WatchFilter filter;
  filter.channel = channel;
  filter.root_key = path_match_key(library->root());
  filter.prefix = filter.root_key + "/";
  auto fs_watcher = platform::FsWatcher::create(
      [filter = std::move(filter)](const platform::WatchDelivery& delivery) { watch_event_filter(filter, delivery); });
  if (!fs_watcher) return nullptr;
  if (fs_watcher->watch(library->root(), !library->flat()) != 0) return nullptr;
  // Events about the folder itself (renamed, deleted) are reported in its parent.
  const std::string root_key = path_match_key(library->root());
  if (const size_t slash = root_key.rfind('/'); slash != std::string::npos) {
    // Example: root "/pics" watches "/". The result of this watch does not decide whether the
    // watcher starts.
    fs_watcher->watch(slash == 0 ? "/" : root_key.substr(0, slash), false);
  }
  auto watcher = std::unique_ptr<LibraryWatcher>(new LibraryWatcher());
  watcher->channel_ = channel;
  try {
    // The thread holds the library and the channel by shared pointer, so both stay alive while the
    // loop runs.
    watcher->thread_ = platform::spawn_named_thread("library-watch", [library, channel] {
      LiveDebounceIo io(library, channel);
      watch_debounce_loop(io);
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  watcher->fs_watcher_ = std::move(fs_watcher);
  // A pass lists whatever folder stands at the root now; it must be the one watched, or later changes go unseen.
  watcher->library_ = library;
  set_pass_start_hook(*library, [fs = watcher->fs_watcher_.get()] { fs->check_paths(); });
  return watcher;
}

}  // namespace glimbra::library
