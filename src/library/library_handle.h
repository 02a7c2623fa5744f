// What the rest of the program holds for an open library: the library and its watcher.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "library/library.h"
#include "library/watcher.h"

namespace glimbra::library {

class LibraryHandle {
 public:
  // Creates the library, starts its "library-scan" thread (which scans at once) and its watcher. Throws
  // std::runtime_error naming the scan thread when that thread cannot be created.
  static std::shared_ptr<LibraryHandle> start(std::string root, bool flat, LibrarySink sink,
                                              LibraryOptions options = {});

  // Stops the library as stop_library_watcher does.
  ~LibraryHandle();

  Library& library() const { return *library_; }
  const std::shared_ptr<Library>& shared_library() const { return library_; }
  bool has_watcher();

  // Stops the library: sets closing, wakes the scan thread and drops the watcher. Never waits for the scan.
  void stop();

 private:
  explicit LibraryHandle(std::shared_ptr<Library> library) : library_(std::move(library)) {}
  std::shared_ptr<Library> library_;
  std::mutex watcher_mutex_;
  std::unique_ptr<LibraryWatcher> watcher_;
};

// All captures of the current snapshot, when the folder is available and a pass has succeeded; otherwise none.
std::optional<std::vector<index::Capture>> ready_captures_snapshot(const LibraryHandle& handle);

}  // namespace glimbra::library
