#include "platform/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/read_lease.h"
#include "platform/trash.h"
#include "platform/write_watch.h"

namespace glimbra::platform {

namespace {

const FileCalls kSystemCalls{
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd, void* buffer, size_t size) { return ::read(fd, buffer, size); },
    [](int fd, const void* buffer, size_t size) { return ::write(fd, buffer, size); },
    [](int fd, const struct iovec* pieces, int count) { return ::writev(fd, pieces, count); },
    [](int fd) { return ::fsync(fd); },
    [](int fd) { return ::close(fd); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    [](const char* from, const char* to) { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE); },
    [](const char* existing, const char* name) { return ::link(existing, name); },
    [](const char* path, mode_t mode) { return ::mkdir(path, mode); },
    [](const char* path) { return ::unlink(path); },
    [](const char* path) { return ::rmdir(path); },
    trash_item_at,
    take_read_lease,
    await_file_change,
};

std::atomic<const FileCalls*> current{&kSystemCalls};

}  // namespace

const FileCalls& system_file_calls() { return kSystemCalls; }

const FileCalls& file_calls() { return *current.load(std::memory_order_acquire); }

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
