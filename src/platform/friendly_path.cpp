/*
 * Turns a path into display text by comparing components as plain text, without resolving links or
 * "..". When the path's components begin with all of the home folder's and go on further, the
 * remaining ones are joined with " / ". Otherwise the path's own text comes back.
 */
#include "platform/friendly_path.h"

#include <string_view>
#include <vector>

#include "platform/known_folders.h"
#include "platform/path_text.h"

namespace glimbra::platform {

namespace {

namespace fs = std::filesystem;

// Components as the path rules count them: "/" first for an absolute path; empty and "." components and
// a trailing separator do not count; ".." stays a component.
std::vector<std::string_view> components_of(std::string_view text) {
  std::vector<std::string_view> parts;
  if (text.starts_with('/')) parts.emplace_back("/");
  std::size_t start = 0;
  // Running up to and including size() takes the part after the last slash. For "a//b/" the parts
  // are "a", "", "b" and "", and only "a" and "b" are kept.
  while (start <= text.size()) {
    std::size_t end = text.find('/', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

}  // namespace

std::string friendly_path_text(const fs::path& path, const std::optional<fs::path>& home) {
  const std::string& raw = path.native();
  if (!home) return path_to_string_lossy(path);
  const std::vector<std::string_view> parts = components_of(raw);
  const std::vector<std::string_view> home_parts = components_of(home->native());
  // With no more components than the home folder, the path is the home folder itself or cannot lie
  // below it.
  if (parts.size() <= home_parts.size()) return path_to_string_lossy(path);
  for (std::size_t i = 0; i < home_parts.size(); ++i) {
    if (parts[i] != home_parts[i]) return path_to_string_lossy(path);
  }
  std::string result;
  for (std::size_t i = home_parts.size(); i < parts.size(); ++i) {
    // For home /home/ana and path /home/ana/./a//b/, the parts after the home folder's three are
    // "a" and "b", giving "a / b".
    if (!result.empty()) result += " / ";
    // Each component is converted on its own, so a component that is not valid text is changed
    // only within its own part.
    result += path_to_string_lossy(fs::path(std::string(parts[i])));
  }
  return result;
}

std::string friendly_path_text(const fs::path& path) {
  return friendly_path_text(path, existing_known_folder(KnownFolder::Profile));
}

}  // namespace glimbra::platform
