/*
 * Starts a library's scan thread and watcher, stops them, and reads the captures of the current
 * snapshot once the folder is available. The detached scan thread and the handle share the
 * Library, and stop releases the watcher outside the mutex.
 */
#include "library/library_handle.h"

#include <stdexcept>

#include "platform/threads.h"

namespace glimbra::library {

std::shared_ptr<LibraryHandle> LibraryHandle::start(std::string root, bool flat, LibrarySink sink,
                                                    LibraryOptions options) {
  auto library = std::make_shared<Library>(std::move(root), flat, std::move(sink), std::move(options));
  try {
    // The lambda holds its own copy of the shared pointer, so the Library stays alive while the
    // detached scan runs, even after the handle is gone.
    platform::spawn_named_thread("library-scan", [library] { run_library_scanner(library); }).detach();
  } catch (const std::system_error& error) {
    throw std::runtime_error(std::string("failed to spawn scan thread: ") + error.what());
  }
  // Built with new because the constructor is private, which make_shared cannot reach.
  std::shared_ptr<LibraryHandle> handle(new LibraryHandle(library));
  handle->watcher_ = start_library_watcher(library);
  return handle;
}

LibraryHandle::~LibraryHandle() { stop(); }

bool LibraryHandle::has_watcher() {
  std::lock_guard lock(watcher_mutex_);
  return watcher_ != nullptr;
}

void LibraryHandle::stop() {
  stop_library(*library_);
  std::unique_ptr<LibraryWatcher> watcher;
  {
    std::lock_guard lock(watcher_mutex_);
    // The watcher is only moved out under the lock; it is destroyed when the local goes out of
    // scope, after watcher_mutex_ is released.
    watcher = std::move(watcher_);
  }
}

std::optional<std::vector<index::Capture>> ready_captures_snapshot(const LibraryHandle& handle) {
  if (library_root_status(handle.library()) != platform::FolderStatus::available) return std::nullopt;
  const SnapshotPtr snapshot = current_index_snapshot(handle.library());
  if (!snapshot) return std::nullopt;
  return snapshot->captures.copies();
}

}  // namespace glimbra::library
