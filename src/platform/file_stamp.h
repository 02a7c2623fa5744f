// What tells one version of a file from another without reading it: device, inode, size, and the
// modification and status-change times to the nanosecond.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace glimbra::platform {

struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;  // ctime: moves on every write, rename onto it and time change
  bool regular = false;

  bool operator==(const FileStamp&) const = default;
};

// The stamp of what `info` describes.
FileStamp stamp_of_stat(const struct stat& info);

// The stamp of the file the path names (links followed), or none with errno set.
std::optional<FileStamp> stamp_of_path(const std::filesystem::path& path);

// The stamp of the item at `path` itself (a link is not followed), or none with errno set.
std::optional<FileStamp> stamp_of_item(const std::filesystem::path& path);

// The stamp of an open file, or none with errno set.
std::optional<FileStamp> stamp_of_file(int fd);

// The wall clock in nanoseconds since 1970, as file times count.
std::int64_t wall_clock_ns();

// Whether a stamp taken from a file read that began at `read_started_ns` is sure to change if the file
// is written again later. File times come from a clock that lags by up to a scheduler tick and are cut
// to the file system's granularity (whole seconds or two on some), so a write that lands in the same
// tick as the one the stamp shows could leave every field as it was. A stamp whose times lie well
// before the read began cannot be repeated by a later write; any other may, and the file must be read
// again.
bool stamp_is_settled(const FileStamp& stamp, std::int64_t read_started_ns);

// Whether the item of this stamp may have been made at `since_ns` or later: its modification time is no earlier,
// allowing for file times that lag by a tick and are cut to the file system's granularity (two seconds on FAT).
bool may_be_made_since(const FileStamp& stamp, std::int64_t since_ns);

}  // namespace glimbra::platform
