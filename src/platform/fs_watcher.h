// A file-system watcher over inotify: watches folders (optionally whole trees) and calls a handler on its
// own thread with the paths of each change, or with an error when changes may have been lost. A watched
// folder that is deleted, moved away or replaced is followed by path: whatever folder stands there later is
// watched in its place.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace glimbra::platform {

struct WatchDelivery {
  bool error = false;              // events may have been lost (queue overflow, no watch left)
  std::vector<std::string> paths;  // full paths of the change, when not an error
};

class FsWatcher {
 public:
  using Handler = std::function<void(const WatchDelivery&)>;

  struct Limits {
    size_t max_watches = SIZE_MAX;  // below the system's limit only in tests, to reach exhaustion
    std::chrono::milliseconds degraded_repeat{5000};
  };

  // Starts the watcher's thread; none when inotify or the thread cannot be set up.
  static std::unique_ptr<FsWatcher> create(Handler handler, Limits limits);
  static std::unique_ptr<FsWatcher> create(Handler handler) { return create(std::move(handler), Limits{}); }

  // Stops the thread; no handler call happens after it returns. Never call it from the handler.
  ~FsWatcher();

  // Watches the folder at `path` (a link there is followed): with `recursive`, every folder below it too, and
  // folders that appear later. Returns 0, or the errno when `path` itself cannot be watched. Sub-folders that
  // cannot be watched because the watch limit is reached are reported as errors, repeated every few seconds
  // while the tree stays partly unwatched.
  //
  // From then on the path is kept watched: when the folder is deleted, moved away or replaced (seen in its own
  // events, or in those of a watched parent that name it), the watches of the old tree end and the folder now
  // at the path, if any, is watched instead; the handler hears the path.
  int watch(const std::string& path, bool recursive);

  // Compares what stands at every watched path with the folder watched there and watches the new one where
  // they differ, for changes no event reported (a folder above the watched one replaced). No handler call.
  void check_paths();

  // Whether the folder that stands at `path` now is watched.
  bool watches(const std::string& path);

  FsWatcher(const FsWatcher&) = delete;
  FsWatcher& operator=(const FsWatcher&) = delete;

  struct State;

 private:
  explicit FsWatcher(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace glimbra::platform
