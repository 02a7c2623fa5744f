/*
 * Opens, inspects and reads regular files by descriptor. Opens and closes go through the file
 * calls in force, and reads retry interrupted calls, so callers see only real errors or the end of
 * the file.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dir_listing.h"
#include "platform/file_calls.h"

namespace glimbra::platform {

OpenedFile open_regular_file(const std::string& path) {
  const int fd = file_calls().open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return {-1, errno};
  struct stat info {};
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (!S_ISREG(info.st_mode)) {
    error = EINVAL;
  }
  if (error == 0) return {fd, 0};
  file_calls().close(fd);
  return {-1, error};
}

std::optional<FileStatus> regular_file_status(int fd) {
  struct stat info {};
  // A negative size would wrap when cast to uint64_t, so it counts as unreadable.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) return std::nullopt;
  return FileStatus{static_cast<uint64_t>(info.st_size),
                    unix_time_to_millis(info.st_mtim.tv_sec, static_cast<uint32_t>(info.st_mtim.tv_nsec))};
}

int64_t read_at(int fd, uint64_t offset, void* out, size_t size) {
  auto* bytes = static_cast<unsigned char*>(out);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    // Zero means the end of the file: the count so far is returned, say 100 when 4096 were asked
    // and only 100 bytes remain.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

int64_t read_once_at(int fd, uint64_t offset, void* out, size_t size) {
  for (;;) {
    const ssize_t got = ::pread(fd, out, size, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace glimbra::platform
