#include "platform/file_calls.h"

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace glimbra::platform {

namespace {

// The calls a scope put in force; none while the system's are.
std::atomic<const FileCalls*> current{nullptr};

}  // namespace

const FileCalls& file_calls() {
  const FileCalls* in_force = current.load(std::memory_order_acquire);
  return in_force != nullptr ? *in_force : system_file_calls();
}

namespace {

// Every set of calls a scope put in force; never freed, since a thread that read `current` just before the scope
// ended may still call through it.
const FileCalls* keep_for_good(FileCalls calls) {
  static std::mutex mutex;
  static auto* kept = new std::vector<std::unique_ptr<const FileCalls>>();
  std::lock_guard lock(mutex);
  kept->push_back(std::make_unique<const FileCalls>(std::move(calls)));
  return kept->back().get();
}

}  // namespace

ScopedFileCalls::ScopedFileCalls(FileCalls calls) : calls_(keep_for_good(std::move(calls))), previous_(current.load()) {
  current.store(calls_, std::memory_order_release);
}

ScopedFileCalls::~ScopedFileCalls() { current.store(previous_, std::memory_order_release); }

std::error_code sync_folder(const std::filesystem::path& folder) {
  const std::filesystem::path target = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = file_calls().open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return {errno, std::system_category()};
  std::error_code error;
  if (file_calls().fsync(fd) != 0 && errno != EINVAL) error = {errno, std::system_category()};
  file_calls().close(fd);
  return error;
}

}  // namespace glimbra::platform
