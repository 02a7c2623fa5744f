/*
 * Finds where this program may replace itself, an AppImage file or a folder marked by
 * kBundleMarker, and stages a new file beside a target. self_install resolves the running
 * executable and hands it to self_install_for, which checks access through replaceable_by_user or
 * the folder check. StagedReplacement wraps a FileReplacement with a unique temporary name:
 * create_beside, then write, then replace_target.
 */
#include "platform/self_replace.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/folder_replace.h"
#include "platform/own_executable.h"

namespace glimbra::platform {
namespace {

// A bare name such as "glimbra" has an empty parent; "." points the access checks at the current
// folder instead of an empty path.
std::string folder_of(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

bool folder_replaceable_by_user(const std::filesystem::path& folder) {
  struct stat info {};
  // lstat, so a link to a folder does not count; renaming the folder needs write and search on it
  // and on its parent, whose entry changes.
  return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 &&
         faccessat(AT_FDCWD, folder_of(folder.string()).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Whether another process with this id runs now (one of another user's counts too).
bool other_process_runs(pid_t pid) {
  // Zero or a negative id would make kill address a process group or every process; this process's
  // own staging counts as left over.
  if (pid <= 0 || pid == ::getpid()) return false;
  // Signal 0 only probes: EPERM means the process exists but belongs to another user.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

void remove_stale_update_staging(const std::string& target) {
  const std::filesystem::path folder = folder_of(target);
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return;
  for (const auto& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (const auto owner = unique_temporary_owner(target, name)) {
      // The type check and the removal report into `error`, which is ignored: an entry that cannot
      // be checked is kept.
      if (!other_process_runs(*owner) && entry.is_regular_file(error)) std::filesystem::remove(entry.path(), error);
    } else if (const auto unpacker = unpacking_folder_owner(target, name)) {
      // A link bearing an unpacking folder's name is left in place.
      if (!other_process_runs(*unpacker) && entry.is_directory(error) && !entry.is_symlink(error)) {
        std::filesystem::remove_all(entry.path(), error);
      }
    }
  }
}

bool replaceable_by_user(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 &&
         faccessat(AT_FDCWD, folder_of(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<SelfInstall> self_install_for(const std::filesystem::path& executable) {
  const char* appimage = std::getenv("APPIMAGE");
  const char* appdir = std::getenv("APPDIR");
  if (appimage && appdir && *appimage == '/' && *appdir == '/' &&
      executable.string().starts_with(std::string(appdir) + "/")) {
    std::error_code error;
    // Resolved so that the real file, not a link to it, is checked and later replaced; it is also
    // what restarts the program.
    auto resolved = std::filesystem::canonical(appimage, error);
    if (error || !replaceable_by_user(resolved.string())) return std::nullopt;
    return SelfInstall{SelfInstall::Form::appimage, resolved.string(), resolved.string()};
  }
  const std::filesystem::path folder = executable.parent_path();
  struct stat marker {};
  // The marker itself must be a regular file, not a link.
  if (::lstat((folder / kBundleMarker).c_str(), &marker) != 0 || !S_ISREG(marker.st_mode) ||
      !folder_replaceable_by_user(folder)) {
    return std::nullopt;
  }
  return SelfInstall{SelfInstall::Form::bundle, folder.string(), executable.string()};
}

std::optional<SelfInstall> self_install() {
  auto executable = own_executable();
  if (!executable) return std::nullopt;
  return self_install_for(*executable);
}

int restart_as(const std::string& executable) {
  char* argv[] = {const_cast<char*>(executable.c_str()), nullptr};
  ::execv(executable.c_str(), argv);
  return errno;
}

std::optional<StagedReplacement> StagedReplacement::create_beside(const std::string& target) {
  std::error_code error;
  auto file = FileReplacement::begin(target, TemporaryName::Unique, error);
  if (!file) return std::nullopt;
  return StagedReplacement(target, std::move(*file));
}

StagedReplacement::StagedReplacement(std::string target, FileReplacement file)
    : target_(std::move(target)), file_(std::move(file)) {}

bool StagedReplacement::write(std::string_view bytes) { return !file_.write(bytes); }

bool StagedReplacement::replace_target() {
  struct stat info {};
  if (stat(target_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Only the target's permission bits as they are now, so set-id and sticky bits are not copied; a
  // target gone or no longer a regular file means nothing is committed.
  return !file_.commit(info.st_mode & 0777);
}

}  // namespace glimbra::platform
