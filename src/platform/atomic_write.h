// Replacing a file so that a crash leaves the old file or the new one, never a mixture: a temporary file beside
// the target is written, made durable, renamed over the target, and the folder's new entry is made durable.
// Every call goes through the file calls in force (file_calls.h), so tests can fail or interrupt any of them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace glimbra::platform {

// How the temporary file beside the target is named.
enum class TemporaryName : std::uint8_t {
  // "<target>.tmp": the callers serialise the writes of one target; a failed write removes it, and one a killed
  // process left is truncated and reused by the next write, so at most one is ever left behind.
  Shared,
  // ".<target's name>.<process>-<n>.tmp", created exclusively, so writers need no lock; a failed write
  // removes it.
  Unique,
};

// Whether a committed replacement must survive a crash. The file's bytes are made durable before the rename
// either way, so the name never holds a cut-off file.
enum class NameDurability : std::uint8_t {
  // The folder is synced after the rename.
  Durable,
  // The folder is not synced: after a crash the target may be what it was before, as for a cache entry that
  // is made again when missing.
  MayBeLost,
};

// A temporary file being written beside the file it will replace. Dropped without a commit, or after a commit that
// failed before its rename, it is closed and removed.
class FileReplacement {
 public:
  // Opens the temporary file for reading and writing, mode 0600 (a Shared one left with a wider mode is
  // narrowed), never through a link; the errno of a failed open in `error`.
  static std::optional<FileReplacement> begin(const std::filesystem::path& target, TemporaryName naming,
                                              std::error_code& error);

  FileReplacement(FileReplacement&& other) noexcept;
  FileReplacement& operator=(FileReplacement&&) = delete;
  FileReplacement(const FileReplacement&) = delete;
  ~FileReplacement();

  // The open temporary file, for reading back what was written.
  int fd() const { return fd_; }

  // Appends all of `bytes`, continuing short and interrupted writes.
  std::error_code write(std::string_view bytes);

  // Appends the pieces one after the other with gathered writes, so a text kept in parts is never copied
  // into one buffer first.
  std::error_code write(std::span<const std::string_view> pieces);

  // Gives the file `mode`'s permission bits, makes it durable, closes it, renames it over the target and
  // makes the folder's new entry durable (unless `durability` says it may be lost). The first error met; the
  // target is unchanged unless the rename happened. Only one commit per replacement.
  std::error_code commit(mode_t mode = 0600, NameDurability durability = NameDurability::Durable);

  // The same, but the file being replaced is first given a second name, replaced_copy_path(target), so the
  // rename does not spend the time of freeing its blocks; remove_replaced_copy frees them later, when no one
  // waits. A file system without hard links frees them in the rename as commit does.
  std::error_code commit_keeping_replaced(mode_t mode = 0600);

  // The same, but never in place of another file: a target that exists already is left as it is, and the commit
  // fails with EEXIST.
  std::error_code commit_new(mode_t mode = 0600);

 private:
  // What becomes of a file already at the target.
  enum class Placing : std::uint8_t { Replace, KeepReplaced, NeverReplace };

  std::error_code finish(mode_t mode, Placing placing, NameDurability durability);

  FileReplacement(std::filesystem::path target, std::filesystem::path temporary, int fd, TemporaryName naming);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  TemporaryName naming_ = TemporaryName::Shared;
  bool renamed_ = false;
};

// The process that made `name` as a Unique temporary file of `target` (".<target's name>.<process>-<n>.tmp"), when
// it is one.
std::optional<pid_t> unique_temporary_owner(const std::filesystem::path& target, std::string_view name);

// The process id that opens `text` ("<digits>-..."), with what follows the dash in `rest`; none when it is not so.
std::optional<pid_t> leading_process_id(std::string_view text, std::string_view& rest);

// Where commit_keeping_replaced keeps the file it replaced: "<target>.replaced".
std::filesystem::path replaced_copy_path(const std::filesystem::path& target);

// Removes what commit_keeping_replaced kept of the target's earlier file, if anything (also one left by a
// process that ended before removing it). The target itself is never touched.
void remove_replaced_copy(const std::filesystem::path& target);

// Replaces the file with exactly `bytes` through a FileReplacement; the folder must exist.
std::error_code replace_file(const std::filesystem::path& target, std::string_view bytes, TemporaryName naming,
                             NameDurability durability = NameDurability::Durable);

}  // namespace glimbra::platform
