/*
 * Finds the user's folders from the environment, the password database and the XDG user-dirs file.
 * home_folder underlies the rest: the XDG base folders fall back to names under it, and
 * known_folder_path reads user-dirs.dirs from the config folder for the four user folders and
 * builds Screenshots on Pictures. existing_known_folder and known_folder_name add the check that
 * the folder exists, the latter also refusing one that is the home folder.
 */
#include "platform/known_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/path_text.h"

namespace glimbra::platform {

namespace {

namespace fs = std::filesystem;

std::optional<fs::path> absolute_env(const char* name) {
  const char* value = std::getenv(name);
  // A relative or empty value is ignored, so the caller falls back to its default.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> xdg_folder(const char* variable, const char* default_under_home) {
  if (auto folder = absolute_env(variable)) return folder;
  const auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / default_under_home;
}

// Reads one entry of user-dirs.dirs, whose lines look like XDG_DOWNLOAD_DIR="$HOME/Downloads": a value
// is either "$HOME" followed by a relative part or an absolute path, with backslash escapes inside the
// quotes. Other lines are skipped, as the XDG user-dirs format asks.
std::optional<fs::path> user_dirs_entry(std::string_view key, const fs::path& home) {
  const auto config = user_config_folder();
  if (!config) return std::nullopt;
  std::ifstream file(*config / "user-dirs.dirs");
  std::optional<fs::path> found;
  std::string line;
  // Every line is read and found is overwritten on each match, so the last entry for the key wins.
  while (std::getline(file, line)) {
    std::string_view rest = line;
    const auto skip_blank = [&] {
      while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    };
    skip_blank();
    // After the key only blanks may come before '=', so a longer key such as XDG_DOWNLOAD_DIRS is
    // skipped.
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    skip_blank();
    if (!rest.starts_with('=')) continue;
    rest.remove_prefix(1);
    skip_blank();
    if (!rest.starts_with('"')) continue;
    rest.remove_prefix(1);
    std::string value;
    bool relative_to_home = false;
    if (rest.starts_with("$HOME")) {
      rest.remove_prefix(5);
      // "$HOMEx" is no home path and its line is skipped; "$HOME" alone or "$HOME/..." is taken.
      if (!rest.empty() && rest.front() != '/' && rest.front() != '"') continue;
      relative_to_home = true;
    } else if (!rest.starts_with('/')) {
      continue;
    }
    bool closed = false;
    while (!rest.empty()) {
      char c = rest.front();
      rest.remove_prefix(1);
      if (c == '"') {
        closed = true;
        break;
      }
      // A backslash keeps the next character as it is, so an escaped quote does not close the
      // value.
      if (c == '\\' && !rest.empty()) {
        c = rest.front();
        rest.remove_prefix(1);
      }
      value.push_back(c);
    }
    if (!closed) continue;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    if (relative_to_home) {
      while (!value.empty() && value.front() == '/') value.erase(0, 1);
      // "$HOME/" and "$HOME" both leave an empty value and give the home folder itself, as XDG
      // marks a folder the user does without.
      found = value.empty() ? home : home / value;
    } else {
      found = fs::path(value);
    }
  }
  return found;
}

bool is_existing_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

std::optional<fs::path> home_folder() {
  if (auto home = absolute_env("HOME")) return home;
  // 16384 bytes hold the entry's strings for getpwuid_r; a larger entry makes the call fail, and
  // no home is known.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr) {
    return std::nullopt;
  }
  if (entry.pw_dir == nullptr || entry.pw_dir[0] != '/') return std::nullopt;
  return fs::path(entry.pw_dir);
}

std::optional<fs::path> user_config_folder() { return xdg_folder("XDG_CONFIG_HOME", ".config"); }
std::optional<fs::path> user_data_folder() { return xdg_folder("XDG_DATA_HOME", ".local/share"); }
std::optional<fs::path> user_cache_folder() { return xdg_folder("XDG_CACHE_HOME", ".cache"); }

std::optional<fs::path> known_folder_path(KnownFolder folder) {
  auto home = home_folder();
  if (!home) return std::nullopt;
  // A user folder's key in user-dirs.dirs and its name under the home folder when the file sets none.
  const auto user_dir = [&](const char* key, const char* name) {
    if (auto entry = user_dirs_entry(key, *home)) return *entry;
    return *home / name;
  };
  switch (folder) {
    case KnownFolder::Profile:
      return home;
    case KnownFolder::Desktop:
      return user_dir("XDG_DESKTOP_DIR", "Desktop");
    case KnownFolder::Documents:
      return user_dir("XDG_DOCUMENTS_DIR", "Documents");
    case KnownFolder::Downloads:
      return user_dir("XDG_DOWNLOAD_DIR", "Downloads");
    case KnownFolder::Pictures:
      return user_dir("XDG_PICTURES_DIR", "Pictures");
    case KnownFolder::Screenshots:
      // Screenshots follows whatever Pictures resolves to, a user-dirs entry included.
      if (auto pictures = known_folder_path(KnownFolder::Pictures)) return *pictures / "Screenshots";
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<fs::path> existing_known_folder(KnownFolder folder) {
  auto path = known_folder_path(folder);
  if (!path || !is_existing_folder(*path)) return std::nullopt;
  return path;
}

std::optional<std::string> known_folder_name(KnownFolder folder) {
  const auto path = existing_known_folder(folder);
  // Comparing with home_folder catches a user folder set to $HOME, which has no name of its own to
  // show.
  if (!path || folder == KnownFolder::Profile || *path == home_folder()) return std::nullopt;
  const std::string name = path_to_string_lossy(path->filename());
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  return name;
}

}  // namespace glimbra::platform
