#include "platform/folder_overlap.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/path_text.h"
#include "text/unicode_case.h"

namespace glimbra::platform {

namespace {

namespace fs = std::filesystem;

fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  return error || result.empty() ? path : result;
}

std::vector<std::string> components_of(const fs::path& path) {
  std::vector<std::string> key;
  const std::string text = path_to_string_lossy(path);
  if (text.starts_with('/')) key.emplace_back("/");
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) key.push_back(unicode::to_lower_words(std::string_view(text).substr(start, end - start)));
    start = end + 1;
  }
  return key;
}

bool keys_overlap(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.empty() || b.empty()) return false;
  const std::size_t shorter = std::min(a.size(), b.size());
  return std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(shorter), b.begin());
}

bool same_file(const struct stat& x, const struct stat& y) { return x.st_dev == y.st_dev && x.st_ino == y.st_ino; }

// True when `outer` exists and is `inner` or one of the folders that hold it.
bool holds_by_identity(const fs::path& outer, const fs::path& inner) {
  struct stat outer_stat {};
  if (::stat(outer.c_str(), &outer_stat) != 0 || !S_ISDIR(outer_stat.st_mode)) return false;
  fs::path current = inner;
  while (!current.empty()) {
    struct stat current_stat {};
    if (::stat(current.c_str(), &current_stat) == 0 && same_file(outer_stat, current_stat)) return true;
    fs::path parent = current.parent_path();
    if (parent == current) break;
    current = std::move(parent);
  }
  return false;
}

}  // namespace

std::vector<std::string> path_components_key(const fs::path& path) {
  if (path.empty()) return {};
  return components_of(resolved(path));
}

bool folders_overlap(const fs::path& a, const fs::path& b) {
  if (a.empty() || b.empty()) return false;
  if (keys_overlap(path_components_key(a), path_components_key(b))) return true;
  const fs::path ra = resolved(a);
  const fs::path rb = resolved(b);
  return holds_by_identity(ra, rb) || holds_by_identity(rb, ra);
}

}  // namespace glimbra::platform
