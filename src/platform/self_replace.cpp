#include "platform/self_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/file_calls.h"

namespace glimbra::platform {
namespace {

std::string folder_of(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

std::optional<std::string> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path.string();
}

}  // namespace

bool replaceable_by_user(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 &&
         faccessat(AT_FDCWD, folder_of(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::optional<std::string> self_replace_target() {
  auto executable = running_executable();
  if (!executable) return std::nullopt;
  std::string target = *executable;
  const char* appimage = std::getenv("APPIMAGE");
  const char* appdir = std::getenv("APPDIR");
  if (appimage && appdir && *appimage == '/' && *appdir == '/' && target.starts_with(std::string(appdir) + "/")) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(appimage, error);
    if (error) return std::nullopt;
    target = resolved.string();
  }
  if (!replaceable_by_user(target)) return std::nullopt;
  return target;
}

std::optional<StagedReplacement> StagedReplacement::create_beside(const std::string& target) {
  std::string name = std::filesystem::path(target).filename().string();
  std::string pattern = folder_of(target) + "/." + name + ".update-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  // mkostemp creates the file exclusively with mode 0600.
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return StagedReplacement(target, std::string(path.data()), fd);
}

StagedReplacement::StagedReplacement(std::string target, std::string path, int fd)
    : target_(std::move(target)), path_(std::move(path)), fd_(fd) {}

StagedReplacement::StagedReplacement(StagedReplacement&& other) noexcept
    : target_(std::move(other.target_)), path_(std::move(other.path_)), fd_(other.fd_), placed_(other.placed_) {
  other.fd_ = -1;
  other.placed_ = true;
}

StagedReplacement::~StagedReplacement() {
  if (fd_ >= 0) close(fd_);
  if (!placed_) unlink(path_.c_str());
}

bool StagedReplacement::write(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool StagedReplacement::replace_target() {
  struct stat info {};
  if (stat(target_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (fchmod(fd_, info.st_mode & 0777) != 0 || fsync(fd_) != 0) return false;
  if (rename(path_.c_str(), target_.c_str()) != 0) return false;
  placed_ = true;
  return !sync_folder(folder_of(target_));
}

}  // namespace glimbra::platform
