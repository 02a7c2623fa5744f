/*
 * Keeps one process-wide set of (device, inode) pairs guarded by a mutex. Constructing a
 * FileInFlight waits until its pair is absent, then adds it. Destroying it removes the pair and
 * wakes every waiter, and each waiter rechecks its own pair.
 */
#include "fileops/files_in_flight.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

#include "platform/item_identity.h"

namespace glimbra::fileops {

namespace {

struct InFlight {
  std::mutex mutex;
  std::condition_variable released;
  std::set<std::pair<dev_t, ino_t>> files;
};

InFlight& in_flight() {
  // A function-local static, so the registry is built on first use.
  static InFlight registry;
  return registry;
}

}  // namespace

FileInFlight::FileInFlight(dev_t device, ino_t inode) : device_(device), inode_(inode) {
  InFlight& registry = in_flight();
  std::unique_lock lock(registry.mutex);
  // The predicate is rechecked after every wake, so spurious wakeups and wakes meant for other
  // files put the thread back to waiting.
  registry.released.wait(lock, [&] { return !registry.files.contains({device, inode}); });
  registry.files.insert({device, inode});
}

FileInFlight::~FileInFlight() {
  InFlight& registry = in_flight();
  {
    std::lock_guard lock(registry.mutex);
    registry.files.erase({device_, inode_});
  }
  // Notifies all waiters because they may be waiting for different files; notify_one could wake
  // the wrong one.
  registry.released.notify_all();
}

std::unique_ptr<FileInFlight> hold_file(const std::filesystem::path& path) {
  const auto item = platform::item_identity(path, true);
  if (!item) return nullptr;
  return std::make_unique<FileInFlight>(item->device, item->inode);
}

}  // namespace glimbra::fileops
