#include "platform/file_stamp.h"

#include <sys/stat.h>
#include <time.h>

#include <algorithm>

namespace glimbra::platform {

namespace {

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// Far more than a scheduler tick, so fine-grained file systems re-read only files written just now.
constexpr std::int64_t kFineMargin = kNanosPerSecond / 10;
// For file systems that keep whole seconds (or two, as FAT does), with the tick on top.
constexpr std::int64_t kCoarseMargin = 3 * kNanosPerSecond;

std::int64_t nanos(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * kNanosPerSecond + time.tv_nsec;
}

}  // namespace

FileStamp stamp_of_stat(const struct stat& info) {
  FileStamp stamp;
  stamp.device = info.st_dev;
  stamp.inode = info.st_ino;
  stamp.size = info.st_size;
  stamp.modified_ns = nanos(info.st_mtim);
  stamp.changed_ns = nanos(info.st_ctim);
  stamp.regular = S_ISREG(info.st_mode);
  return stamp;
}

std::optional<FileStamp> stamp_of_path(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return stamp_of_stat(info);
}

std::optional<FileStamp> stamp_of_item(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  return stamp_of_stat(info);
}

std::optional<FileStamp> stamp_of_file(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return stamp_of_stat(info);
}

std::int64_t wall_clock_ns() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return nanos(now);
}

namespace {

// How far a file time may lie before the moment it stands for.
std::int64_t margin_of(const FileStamp& stamp) {
  // Both times on a whole second hints at a file system that keeps no fractions.
  const bool coarse = stamp.modified_ns % kNanosPerSecond == 0 && stamp.changed_ns % kNanosPerSecond == 0;
  return coarse ? kCoarseMargin : kFineMargin;
}

}  // namespace

bool stamp_is_settled(const FileStamp& stamp, std::int64_t read_started_ns) {
  return std::max(stamp.modified_ns, stamp.changed_ns) < read_started_ns - margin_of(stamp);
}

bool may_be_made_since(const FileStamp& stamp, std::int64_t since_ns) {
  // The modification time alone: a rename gives an item a new change time, never a new modification time.
  return stamp.modified_ns >= since_ns - margin_of(stamp);
}

}  // namespace glimbra::platform
