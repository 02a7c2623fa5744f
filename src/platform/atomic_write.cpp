#include "platform/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/file_calls.h"

namespace glimbra::platform {

namespace fs = std::filesystem;

namespace {

// Names left by an earlier process with the same id are skipped; this many in a row means something else is wrong.
constexpr int kUniqueAttempts = 100;

std::error_code errno_code(int value) { return {value, std::system_category()}; }

fs::path unique_temporary(const fs::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  const std::string name = "." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                           std::to_string(counter.fetch_add(1, std::memory_order_relaxed)) + ".tmp";
  return target.parent_path() / name;
}

}  // namespace

std::optional<FileReplacement> FileReplacement::begin(const fs::path& target, TemporaryName naming,
                                                      std::error_code& error) {
  error.clear();
  if (naming == TemporaryName::Shared) {
    fs::path temporary = target;
    temporary += ".tmp";
    const int fd = file_calls().open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      error = errno_code(errno);
      return std::nullopt;
    }
    // A file left by an older build may carry a wider mode; what it becomes must stay private.
    ::fchmod(fd, 0600);
    return FileReplacement(target, std::move(temporary), fd, naming);
  }
  for (int attempt = 0; attempt < kUniqueAttempts; ++attempt) {
    fs::path temporary = unique_temporary(target);
    const int fd = file_calls().open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return FileReplacement(target, std::move(temporary), fd, naming);
    if (errno != EEXIST) {
      error = errno_code(errno);
      return std::nullopt;
    }
  }
  error = errno_code(EEXIST);
  return std::nullopt;
}

FileReplacement::FileReplacement(fs::path target, fs::path temporary, int fd, TemporaryName naming)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd), naming_(naming) {}

FileReplacement::FileReplacement(FileReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(other.fd_),
      naming_(other.naming_),
      renamed_(other.renamed_) {
  other.fd_ = -1;
  other.renamed_ = true;
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) file_calls().close(fd_);
  if (!renamed_ && naming_ == TemporaryName::Unique) file_calls().unlink(temporary_.c_str());
}

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = file_calls().write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno_code(errno);
    }
    if (written == 0) return errno_code(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code FileReplacement::write(std::string_view bytes) { return write_all(fd_, bytes); }

std::error_code FileReplacement::commit(mode_t mode) {
  if (fd_ < 0 || renamed_) return errno_code(EBADF);
  if (::fchmod(fd_, mode & 07777) != 0) return errno_code(errno);
  if (file_calls().fsync(fd_) != 0) return errno_code(errno);
  const int fd = fd_;
  fd_ = -1;
  if (file_calls().close(fd) != 0) return errno_code(errno);
  if (file_calls().rename(temporary_.c_str(), target_.c_str()) != 0) return errno_code(errno);
  renamed_ = true;
  return sync_folder(target_.parent_path());
}

std::error_code replace_file(const fs::path& target, std::string_view bytes, TemporaryName naming) {
  std::error_code error;
  std::optional<FileReplacement> replacement = FileReplacement::begin(target, naming, error);
  if (!replacement) return error;
  if (auto written = replacement->write(bytes)) return written;
  return replacement->commit();
}

}  // namespace glimbra::platform
