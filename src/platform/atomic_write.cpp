/*
 * Writes new contents to a temporary file beside the target and swaps it in: begin opens the
 * temporary, write appends, and each commit variant runs finish. The destructor closes fd_ while
 * it is still open and unlinks the temporary until renamed_ is set. unique_temporary_owner parses
 * the names unique_temporary builds, telling which process left one.
 */
#include "platform/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/file_calls.h"
#include "platform/os_error.h"
#include "platform/rename_without_replacing.h"
#include "platform/write_all.h"

namespace glimbra::platform {

namespace fs = std::filesystem;

namespace {

// Names left by an earlier process with the same id are skipped; this many in a row means something else is wrong.
constexpr int kUniqueAttempts = 100;

// For "/d/lib.json" in process 42 with counter 7 this gives "/d/.lib.json.42-7.tmp". The counter
// is shared by all threads and targets, so two threads of one process never pick the same name.
fs::path unique_temporary(const fs::path& target) {
  static std::atomic<std::uint64_t> counter{0};
  const std::string name = std::string(".")
                               .append(target.filename().string())
                               .append(".")
                               .append(std::to_string(::getpid()))
                               .append("-")
                               .append(std::to_string(counter.fetch_add(1, std::memory_order_relaxed)))
                               .append(".tmp");
  return target.parent_path() / name;
}

}  // namespace

std::optional<FileReplacement> FileReplacement::begin(const fs::path& target, TemporaryName naming,
                                                      std::error_code& error) {
  error.clear();
  // Shared reuses one fixed name and truncates whatever a killed write left there, so no retry
  // loop is needed; O_NOFOLLOW refuses a symbolic link placed at that name.
  if (naming == TemporaryName::Shared) {
    fs::path temporary = target;
    temporary += ".tmp";
    const int fd = file_calls().open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      error = last_os_error();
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
    // Only a name already taken is worth another try; any other failure, such as a missing folder,
    // ends at once with its errno.
    if (errno != EEXIST) {
      error = last_os_error();
      return std::nullopt;
    }
  }
  error = os_error(EEXIST);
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
  // The moved-from object is marked closed and renamed, so its destructor neither closes the
  // descriptor nor unlinks the temporary now owned here.
  other.fd_ = -1;
  other.renamed_ = true;
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) file_calls().close(fd_);
  // A write that failed (a full disk, say) takes its temporary file with it, so it holds no space in the meantime.
  if (!renamed_) file_calls().unlink(temporary_.c_str());
}

std::optional<pid_t> leading_process_id(std::string_view text, std::string_view& rest) {
  const std::size_t dash = text.find('-');
  // The process id is 1 to 9 digits before the first dash, so at most 999999999 and it never
  // overflows; "42-7" gives 42 with rest "7", while "-7", "42" or "1234567890-7" give none.
  if (dash == 0 || dash == std::string_view::npos || dash > 9) return std::nullopt;
  pid_t pid = 0;
  for (const char c : text.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  rest = text.substr(dash + 1);
  return pid;
}

std::optional<pid_t> unique_temporary_owner(const fs::path& target, std::string_view name) {
  const std::string prefix = std::string(".").append(target.filename().string()).append(".");
  constexpr std::string_view kSuffix = ".tmp";
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  name.remove_suffix(kSuffix.size());
  std::string_view counter;
  const std::optional<pid_t> pid = leading_process_id(name, counter);
  // Cutting the prefix and ".tmp" from ".lib.json.42-7.tmp" leaves "42-7"; a counter that is empty
  // or not all digits means unique_temporary did not make the name.
  if (!pid || counter.empty() || counter.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return pid;
}

std::error_code FileReplacement::write(std::string_view bytes) { return write_all(fd_, bytes); }

std::error_code FileReplacement::write(std::span<const std::string_view> pieces) { return write_all(fd_, pieces); }

std::error_code FileReplacement::commit(mode_t mode, NameDurability durability) {
  return finish(mode, Placing::Replace, durability);
}

std::error_code FileReplacement::commit_keeping_replaced(mode_t mode) {
  return finish(mode, Placing::KeepReplaced, NameDurability::Durable);
}

std::error_code FileReplacement::commit_new(mode_t mode) {
  return finish(mode, Placing::NeverReplace, NameDurability::Durable);
}

std::error_code FileReplacement::finish(mode_t mode, Placing placing, NameDurability durability) {
  // A second commit, or one after a failure past the close, is refused with EBADF.
  if (fd_ < 0 || renamed_) return os_error(EBADF);
  if (::fchmod(fd_, mode & 07777) != 0) return last_os_error();
  // The bytes reach the disk before the name can point at them, so a crash never leaves the target
  // naming a cut-off file.
  if (file_calls().fsync(fd_) != 0) return last_os_error();
  const int fd = fd_;
  // fd_ is cleared before close, so the destructor never closes it a second time, even when close
  // itself fails.
  fd_ = -1;
  if (file_calls().close(fd) != 0) return last_os_error();
  if (placing == Placing::KeepReplaced) {
    // Only a second name for the file in place, so any failure here changes nothing: without it the rename
    // frees the old blocks itself. A copy left from before goes first.
    const fs::path copy = replaced_copy_path(target_);
    // When a copy from before holds the name, the link fails with EEXIST, so that copy is unlinked
    // and the link tried once more; other failures, such as no target yet, go straight on to the
    // rename.
    if (file_calls().link(target_.c_str(), copy.c_str()) != 0 && errno == EEXIST) {
      file_calls().unlink(copy.c_str());
      file_calls().link(target_.c_str(), copy.c_str());
    }
  }
  if (placing == Placing::NeverReplace) {
    if (auto error = rename_without_replacing(temporary_, target_)) return error;
  } else if (file_calls().rename(temporary_.c_str(), target_.c_str()) != 0) {
    return last_os_error();
  }
  // The temporary name is gone from here on, so the destructor must not unlink it even if the
  // folder sync below fails.
  renamed_ = true;
  if (durability == NameDurability::MayBeLost) return {};
  return sync_folder(target_.parent_path());
}

fs::path replaced_copy_path(const fs::path& target) {
  fs::path copy = target;
  copy += ".replaced";
  return copy;
}

void remove_replaced_copy(const fs::path& target) { file_calls().unlink(replaced_copy_path(target).c_str()); }

// Runs begin, one write and a commit with mode 0600; a failure at any step returns its error and
// the destructor removes the temporary.
std::error_code replace_file(const fs::path& target, std::string_view bytes, TemporaryName naming,
                             NameDurability durability) {
  std::error_code error;
  std::optional<FileReplacement> replacement = FileReplacement::begin(target, naming, error);
  if (!replacement) return error;
  if (auto written = replacement->write(bytes)) return written;
  return replacement->commit(0600, durability);
}

}  // namespace glimbra::platform
