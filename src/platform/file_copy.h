// Copying a file to another volume without ever replacing a file or leaving a partial one under a final name,
// and the clearing of hidden copies that a process which ended early left behind.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/file_state.h"

namespace glimbra::platform {

enum class CopyOutcome {
  copied,          // the complete copy is durable under its hidden name
  in_use,          // another process has the source open for writing, or opened it so meanwhile, or (without a
                   // lease) it never stood still; nothing was left
  source_changed,  // the source was written to during the copy; nothing was left behind
  incomplete,      // the copy did not come out at the source's size; nothing was left behind
  failed,          // `error` tells why; nothing was left behind
};

// A complete copy under a hidden name in the target folder, waiting for its final name. While it lives, its
// hidden name is known to be in use, so no clearing of stale copies removes it, and the source stays open under
// the read lease of the copy where one could be had; it removes the hidden file when it goes without having
// been placed.
class StagedCopy {
 public:
  StagedCopy() = default;
  // `source_fd` (owned, closed when the copy goes) holds a read lease when `leased`.
  StagedCopy(std::filesystem::path temporary, FileStamp source, FileStamp copy, int source_fd, bool leased);
  ~StagedCopy();
  StagedCopy(StagedCopy&& other) noexcept;
  StagedCopy& operator=(StagedCopy&& other) noexcept;
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;

  const std::filesystem::path& temporary() const { return temporary_; }
  const FileStamp& source() const { return source_; }  // the source as it was copied
  const FileStamp& copy() const { return copy_; }      // the hidden copy

  // Whether another process opened the source to write since it was copied, as far as the lease tells; a
  // source without a lease says no, and only its state tells.
  bool source_in_use() const;

  // Gives the copy the name `to` without replacing, or says why not (EEXIST when `to` is taken; the copy then
  // stays staged for the next name). The folder is synced after the rename; when that fails the copy is taken
  // back out of `to` and the sync's error returned.
  std::error_code place(const std::filesystem::path& to);

 private:
  void release();
  std::filesystem::path temporary_;
  FileStamp source_;
  FileStamp copy_;
  int source_fd_ = -1;
  bool leased_ = false;
  bool placed_ = false;
};

struct CopyResult {
  CopyOutcome outcome = CopyOutcome::failed;
  int error = 0;
  StagedCopy staged;  // copied only
};

// Copies the regular file `from` (a link is refused) into `folder`: the data goes into a new hidden file there
// (O_EXCL), takes the source's permissions, modification time and user.* extended attributes, is synced and
// checked against the source's size. A source another process has open for writing is not copied: a read lease
// tells, where the file system grants one, before the copy and between its chunks. Elsewhere the copy first waits
// for the source to stand still as `quiet` asks (in_use when it never does), and a source whose state moved during
// the copy is told. Every call goes through file_calls(), so tests can fail any step.
CopyResult stage_copy(const std::filesystem::path& from, const std::filesystem::path& folder,
                      const QuietSource& quiet = {});

// The prefix of the hidden names that copies are made under (names beginning with "." are never captures),
// followed by 16 lower-case hex digits.
inline constexpr const char* kCopyTemporaryPrefix = ".glimbra-copy-";

// Whether `name` is one of the hidden copy names this program makes.
bool is_copy_temporary_name(std::string_view name);

// Removes `folder`/`name` when the name is one of this program's hidden copy names, it is a regular file, and
// no copy of this process is using it: what a copy killed half-way left. True when it was removed.
bool remove_stale_copy(const std::filesystem::path& folder, std::string_view name);

}  // namespace glimbra::platform
