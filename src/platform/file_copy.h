// Copying a file to another volume without ever replacing a file or leaving a partial one under the final
// name, and the identity of a file that tells whether it changed meanwhile.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

namespace glimbra::platform {

// What tells a file apart and whether it changed: its identity, size, modification and change times.
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;
  bool operator==(const FileState&) const = default;
};

// The state of the item at `path` itself (a link is not followed), or none with errno set.
std::optional<FileState> item_state(const std::filesystem::path& path);

enum class CopyOutcome {
  copied,          // the complete copy is durable under `to`
  target_exists,   // `to` was taken; nothing was left behind
  source_changed,  // the source was written to during the copy; nothing was left behind
  incomplete,      // the copy did not come out at the source's size; nothing was left behind
  failed,          // `error` tells why; nothing was left behind
};

struct CopyResult {
  CopyOutcome outcome = CopyOutcome::failed;
  int error = 0;
  FileState source;  // the source as it was copied (copied only)
};

// Copies the regular file `from` (a link is refused) to `to`: the data goes into a new hidden file in the
// target folder (O_EXCL), takes the source's permissions, modification time and user.* extended attributes,
// is synced and checked against the source's size, and only then is renamed to `to` without replacing; the
// folder is synced last. Every call goes through file_calls(), so tests can fail any step.
CopyResult copy_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// The prefix of the hidden names that copies are made under (names beginning with "." are never captures).
inline constexpr const char* kCopyTemporaryPrefix = ".glimbra-copy-";

}  // namespace glimbra::platform
