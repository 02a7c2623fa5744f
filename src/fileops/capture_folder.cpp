#include "fileops/capture_folder.h"

namespace glimbra::fileops {

namespace fs = std::filesystem;

std::optional<ReachedCaptureFile> reach_capture_file(const std::string& root, const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const fs::path relative = folder.lexically_relative(root);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return ReachedCaptureFile{std::nullopt, path};
  auto held = platform::FolderHandle::open_below(root, folder);
  if (!held) return std::nullopt;
  fs::path reached = held->reach() / path.filename();
  return ReachedCaptureFile{std::move(held), std::move(reached)};
}

}  // namespace glimbra::fileops
