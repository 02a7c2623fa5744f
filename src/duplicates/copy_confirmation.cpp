/*
 * Confirms, just before one of two captures is discarded, that both still match a duplicate group
 * of the last check. The matching group is copied out under the state mutex, so no file is read
 * while the lock is held. For each file, an unchanged size, modification time and status-change
 * time is enough. Otherwise, a file of the group's size is hashed again and compared with the
 * group's hash.
 */
#include "duplicates/copy_confirmation.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "duplicates/content_hash.h"
#include "platform/file_calls.h"
#include "platform/file_stamp.h"
#include "platform/regular_file.h"

namespace glimbra::duplicates {

namespace {

// Linear search by id; null when the group has no such member.
const HashGroupMember* member_of(const HashGroup& group, const std::string& id) {
  const auto found = std::find_if(group.members.begin(), group.members.end(),
                                  [&](const HashGroupMember& member) { return member.id == id; });
  return found == group.members.end() ? nullptr : &*found;
}

struct StatusNow {
  platform::FileStatus status;
  int64_t changed_ns = 0;
};

// The file's size, modification and status-change times now; none when it cannot be read or is no regular file.
std::optional<StatusNow> status_now(const std::filesystem::path& path) {
  const platform::OpenedFile opened = platform::open_regular_file(path.native());
  if (opened.fd < 0) return std::nullopt;
  const std::optional<platform::FileStatus> status = platform::regular_file_status(opened.fd);
  const std::optional<platform::FileStamp> stamp = platform::stamp_of_file(opened.fd);
  // Closed here, after both reads, so every return below leaves no descriptor open.
  platform::file_calls().close(opened.fd);
  if (!status || !stamp) return std::nullopt;
  return StatusNow{*status, stamp->changed_ns};
}

}  // namespace

bool still_copies(DuplicatesState& state, const std::string& keep, const std::filesystem::path& keep_path,
                  const std::string& extra, const std::filesystem::path& extra_path, const CheckOptions& options) {
  std::optional<HashGroup> group;
  {
    std::lock_guard lock(state.mutex);
    for (const HashGroup& candidate : state.groups) {
      if (member_of(candidate, keep) != nullptr && member_of(candidate, extra) != nullptr) {
        // A copy, so the group stays usable after the lock is released.
        group = candidate;
        break;
      }
    }
  }
  if (!group) return false;
  ContentHasher hasher(options.is_online_only);
  const auto as_checked = [&](const std::string& id, const std::filesystem::path& path) {
    // Cannot be null: the group was chosen because it holds both ids.
    const HashGroupMember& member = *member_of(*group, id);
    const std::optional<StatusNow> now = status_now(path);
    if (!now) return false;
    const platform::FileStatus& status = now->status;
    if (status.size == member.file_size && status.modified_at == member.modified_at &&
        now->changed_ns == member.changed_ns) {
      return true;
    }
    // A file of another size cannot hold the group's bytes, so it is not read.
    if (status.size != group->file_size) return false;
    const FileHash hash = hasher.hash_file(path.native(), status.size, status.modified_at);
    return hash.outcome == HashOutcome::hashed && hash.hex == group->hash;
  };
  // Short-circuits: the extra copy is not examined once the kept one fails.
  return as_checked(keep, keep_path) && as_checked(extra, extra_path);
}

}  // namespace glimbra::duplicates
