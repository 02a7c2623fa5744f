#include "platform/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file_calls.h"
#include "platform/file_stamp.h"
#include "platform/random.h"
#include "platform/read_lease.h"
#include "platform/rename_without_replacing.h"
#include "platform/write_all.h"

namespace glimbra::platform {

namespace {

constexpr size_t kChunk = 1 << 20;
constexpr int kTemporaryNameTries = 16;

// What copy_data answers when a process asked to write to the leased source.
constexpr int kWriterArrived = -1;

int copy_data(int from, int to, bool leased) {
  std::vector<char> buffer(kChunk);
  for (;;) {
    // A writer waits on the lease until the copy lets go of it, so it is told at once, not after the last chunk.
    if (leased && read_lease_broken(from)) return kWriterArrived;
    const ssize_t got = file_calls().read(from, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (const std::error_code error = write_all(to, std::string_view(buffer.data(), static_cast<size_t>(got)))) {
      return error.value();
    }
  }
}

// The user.* attributes carry where a download came from; a target that keeps none loses only them.
void copy_user_attributes(int from, int to) {
  std::vector<char> names(64 * 1024);
  const ssize_t length = ::flistxattr(from, names.data(), names.size());
  if (length <= 0) return;
  std::vector<char> value(64 * 1024);
  for (ssize_t at = 0; at < length;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    if (std::strncmp(name, "user.", 5) != 0) continue;
    const ssize_t size = ::fgetxattr(from, name, value.data(), value.size());
    if (size >= 0) ::fsetxattr(to, name, value.data(), static_cast<size_t>(size), 0);
  }
}

void copy_times_and_mode(int from_fd, const struct stat& from, int to) {
  ::fchmod(to, from.st_mode & 07777);
  const struct timespec times[2] = {from.st_atim, from.st_mtim};
  ::futimens(to, times);
  copy_user_attributes(from_fd, to);
}

CopyResult failure(CopyOutcome outcome, int error = 0) { return CopyResult{outcome, error, {}}; }

// The hidden names that copies of this process are using now, by name alone: the random part tells them apart,
// and a folder has more than one spelling.
struct TemporariesInUse {
  std::mutex mutex;
  std::set<std::string> paths;
};

TemporariesInUse& temporaries_in_use() {
  static TemporariesInUse registry;
  return registry;
}

void mark_in_use(const std::filesystem::path& temporary, bool in_use) {
  TemporariesInUse& registry = temporaries_in_use();
  std::lock_guard lock(registry.mutex);
  if (in_use) {
    registry.paths.insert(temporary.filename().native());
  } else {
    registry.paths.erase(temporary.filename().native());
  }
}

}  // namespace

StagedCopy::StagedCopy(std::filesystem::path temporary, FileStamp source, FileStamp copy, int source_fd, bool leased)
    : temporary_(std::move(temporary)), source_(source), copy_(copy), source_fd_(source_fd), leased_(leased) {}

StagedCopy::~StagedCopy() { release(); }

StagedCopy::StagedCopy(StagedCopy&& other) noexcept
    : temporary_(std::move(other.temporary_)),
      source_(other.source_),
      copy_(other.copy_),
      source_fd_(other.source_fd_),
      leased_(other.leased_),
      placed_(other.placed_) {
  other.temporary_.clear();
  other.source_fd_ = -1;
}

StagedCopy& StagedCopy::operator=(StagedCopy&& other) noexcept {
  if (this != &other) {
    release();
    temporary_ = std::move(other.temporary_);
    source_ = other.source_;
    copy_ = other.copy_;
    source_fd_ = other.source_fd_;
    leased_ = other.leased_;
    placed_ = other.placed_;
    other.temporary_.clear();
    other.source_fd_ = -1;
  }
  return *this;
}

bool StagedCopy::source_in_use() const { return leased_ && source_fd_ >= 0 && read_lease_broken(source_fd_); }

void StagedCopy::release() {
  // The source is let go only now, after whatever became of it: a writer held back by the lease meanwhile finds
  // it removed rather than writes into a file that is about to lose its name.
  if (source_fd_ >= 0) file_calls().close(source_fd_);
  source_fd_ = -1;
  if (temporary_.empty()) return;
  if (!placed_) file_calls().unlink(temporary_.c_str());
  mark_in_use(temporary_, false);
  temporary_.clear();
}

std::error_code StagedCopy::place(const std::filesystem::path& to) {
  if (std::error_code error = rename_without_replacing(temporary_, to)) return error;
  // Until the folder is on disk, a crash could lose the name the copy now has: the source stays until it is.
  if (std::error_code error = sync_folder(to.parent_path())) {
    file_calls().unlink(to.c_str());
    return error;
  }
  placed_ = true;
  return {};
}

CopyResult stage_copy(const std::filesystem::path& from, const std::filesystem::path& folder,
                      const QuietSource& quiet) {
  Descriptor source(file_calls().open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0));
  if (source.get() < 0) return failure(CopyOutcome::failed, errno);
  struct stat before {};
  if (::fstat(source.get(), &before) != 0) return failure(CopyOutcome::failed, errno);
  if (!S_ISREG(before.st_mode)) return failure(CopyOutcome::failed, S_ISDIR(before.st_mode) ? EISDIR : EINVAL);
  // Where no lease can be had (a file system without them, a file of another user) only the source's state tells
  // a writer: it must have stood still for the quiet period, which a writer pausing between its writes does not,
  // and must not move during the copy.
  const bool leased = file_calls().read_lease(source.get()) == 0;
  if (!leased && errno == EAGAIN) return failure(CopyOutcome::in_use);
  if (!leased && !wait_until_still(source.get(), before, quiet)) return failure(CopyOutcome::in_use);

  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryNameTries && fd < 0; ++attempt) {
    temporary = folder / (std::string(kCopyTemporaryPrefix) + random_hex_token(8));
    // Marked before it exists, so a clearing of stale copies never takes it between its creation and the mark.
    mark_in_use(temporary, true);
    fd = file_calls().open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      const int error = errno;
      mark_in_use(temporary, false);
      if (error != EEXIST) return failure(CopyOutcome::failed, error);
    }
  }
  if (fd < 0) return failure(CopyOutcome::failed, EEXIST);
  Descriptor copy(fd);
  // Whatever goes wrong from here on, the hidden file goes again; the source is never touched.
  const auto discard = [&](CopyOutcome outcome, int error = 0) {
    if (copy.get() >= 0) copy.close();
    file_calls().unlink(temporary.c_str());
    mark_in_use(temporary, false);
    return failure(outcome, error);
  };

  if (const int error = copy_data(source.get(), copy.get(), leased); error != 0) {
    return error == kWriterArrived ? discard(CopyOutcome::in_use) : discard(CopyOutcome::failed, error);
  }
  copy_times_and_mode(source.get(), before, copy.get());
  if (file_calls().fsync(copy.get()) != 0) return discard(CopyOutcome::failed, errno);

  // A source written to meanwhile explains a copy of another size, so it is told first.
  if (leased && read_lease_broken(source.get())) return discard(CopyOutcome::in_use);
  struct stat after {};
  const std::optional<FileStamp> at_path = stamp_of_item(from);
  if (::fstat(source.get(), &after) != 0 || !(stamp_of_stat(after) == stamp_of_stat(before)) || !at_path ||
      !(*at_path == stamp_of_stat(before))) {
    return discard(CopyOutcome::source_changed);
  }
  struct stat copied {};
  if (::fstat(copy.get(), &copied) != 0) return discard(CopyOutcome::failed, errno);
  if (copied.st_size != before.st_size) return discard(CopyOutcome::incomplete);
  if (copy.close() != 0) return discard(CopyOutcome::failed, errno);
  return CopyResult{CopyOutcome::copied, 0,
                    StagedCopy(temporary, stamp_of_stat(before), stamp_of_stat(copied), source.release(), leased)};
}

bool is_copy_temporary_name(std::string_view name) {
  const std::string_view prefix = kCopyTemporaryPrefix;
  if (name.size() != prefix.size() + 16 || !name.starts_with(prefix)) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool remove_stale_copy(const std::filesystem::path& folder, std::string_view name) {
  if (!is_copy_temporary_name(name)) return false;
  const std::filesystem::path path = folder / std::string(name);
  TemporariesInUse& registry = temporaries_in_use();
  // Held through the removal, so no copy of this process can take the name meanwhile.
  std::lock_guard lock(registry.mutex);
  if (registry.paths.contains(std::string(name))) return false;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  return file_calls().unlink(path.c_str()) == 0;
}

}  // namespace glimbra::platform
