/*
 * Reads what kind of item a path names and which inode it is, through stat, lstat or fstatat, each
 * turned into an ItemIdentity by one converter. It also judges from permission bits alone whether
 * a file's folder lets this process remove it, and walks a path below a folder to find whether any
 * step is a link.
 */
#include "platform/item_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

#include "platform/os_error.h"

namespace glimbra::platform {

namespace {

ItemIdentity identity_of(const struct stat& info) {
  const ItemKind kind = S_ISREG(info.st_mode)   ? ItemKind::file
                        : S_ISDIR(info.st_mode) ? ItemKind::folder
                        : S_ISLNK(info.st_mode) ? ItemKind::link
                                                : ItemKind::other;
  return ItemIdentity{kind, info.st_dev, info.st_ino, info.st_nlink};
}

}  // namespace

std::optional<ItemIdentity> item_identity(const std::filesystem::path& path, bool follow_links) {
  struct stat info {};
  if ((follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return std::nullopt;
  return identity_of(info);
}

std::optional<ItemIdentity> item_identity_at(int folder, const char* name) {
  struct stat info {};
  if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return identity_of(info);
}

std::error_code source_removal_error(const std::string& path) {
  const std::filesystem::path file(path);
  // A bare name such as "a.txt" has no parent, so its folder is the current one.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    // A folder that does not exist is not given as the reason.
    return errno == ENOENT ? std::error_code() : last_os_error();
  }
  struct stat folder_state {};
  struct stat file_state {};
  if (::stat(folder.c_str(), &folder_state) != 0 || ::lstat(file.c_str(), &file_state) != 0) return {};
  const uid_t me = ::geteuid();
  // In a sticky folder only root, the file's owner or the folder's owner may remove an entry.
  if ((folder_state.st_mode & S_ISVTX) != 0 && me != 0 && file_state.st_uid != me && folder_state.st_uid != me) {
    return os_error(EACCES);
  }
  return {};
}

bool leads_through_link(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto at = path.begin();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++at) {
    // A folder written as "/a/b/" ends in an empty part, which must not be matched against the
    // path.
    if (part->empty() && std::next(part) == folder.end()) break;  // a trailing separator
    if (at == path.end() || *at != *part) return false;
  }
  std::filesystem::path walked = folder;
  for (; at != path.end(); ++at) {
    if (at->empty()) continue;
    walked /= *at;
    struct stat info {};
    if (::lstat(walked.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return true;
  }
  return false;
}

}  // namespace glimbra::platform
