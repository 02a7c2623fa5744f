// Opening a file by a path that may have been replaced since it was listed: no final link is followed, the
// open never blocks (a FIFO or device in its place), and only a regular file is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace glimbra::platform {

// What a reader compares against the listing: the size in bytes and the last-write time in milliseconds
// since 1970 (rounded toward zero, as the folder listing gives it).
struct FileStatus {
  uint64_t size = 0;
  int64_t modified_at = 0;
  bool operator==(const FileStatus&) const = default;
};

// A descriptor opened read-only through the file calls in force (see file_calls.h), or the errno: ELOOP for
// a link, EINVAL for anything that is not a regular file. The caller closes it through the same calls.
struct OpenedFile {
  int fd = -1;
  int error = 0;
};
OpenedFile open_regular_file(const std::string& path);

// The status of an open regular file; none when it cannot be read or the file is no longer regular.
std::optional<FileStatus> regular_file_status(int fd);

// Reads at `offset` until `size` bytes or the end of the file, continuing short and interrupted reads: the
// count read, or -1 with errno set.
int64_t read_at(int fd, uint64_t offset, void* out, size_t size);

// One read at `offset`, repeated only when interrupted: a regular file returns less than asked only at its
// end, so a caller filling a window needs no second call to find that. The count read, or -1 with errno set.
int64_t read_once_at(int fd, uint64_t offset, void* out, size_t size);

}  // namespace glimbra::platform
