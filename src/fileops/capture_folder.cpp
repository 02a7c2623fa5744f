#include "fileops/capture_folder.h"

#include <fcntl.h>

#include <cerrno>

#include "fileops/sources.h"
#include "platform/file_ids.h"
#include "platform/item_identity.h"
#include "platform/os_error.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

// Whether the file `name` of the folder `folder` has the file handle that the capture's id was made from; true
// when the id was not made from one, or the handle cannot be read now (the device and inode matched already).
bool has_handle_of(const std::string& capture_id, int folder, const char* name) {
  const std::size_t volume = platform::file_id_volume(capture_id).size();
  if (volume == 0) return true;
  const auto id = platform::file_id_at(folder, name);
  if (!id) return true;
  // The handle's part only: the volume's serial is another matter (a volume mounted anew may report another one).
  return platform::file_id_text(0, *id).compare(volume, std::string::npos, capture_id, volume) == 0;
}

}  // namespace

std::variant<ReachedCaptureFile, std::error_code> reach_capture_file(const std::string& root, const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const fs::path relative = folder.lexically_relative(root);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return ReachedCaptureFile{std::nullopt, path};
  platform::HeldFolder held = platform::FolderHandle::open_below(root, folder);
  if (!held.folder) return held.error;
  fs::path reached = held.folder->reach() / path.filename();
  return ReachedCaptureFile{std::move(held.folder), std::move(reached)};
}

std::error_code check_capture_file(const index::Capture& capture, const ReachedCaptureFile& reached) {
  const int folder = reached.folder ? reached.folder->fd() : AT_FDCWD;
  const fs::path name = reached.folder ? reached.path.filename() : reached.path;
  const auto item = platform::item_identity_at(folder, name.c_str());
  if (!item) return platform::last_os_error();
  if (item->kind != platform::ItemKind::file || static_cast<std::uint64_t>(item->device) != capture.device ||
      static_cast<std::uint64_t>(item->inode) != capture.inode || !has_handle_of(capture.id, folder, name.c_str())) {
    return platform::os_error(ENOENT);
  }
  return {};
}

std::variant<ReachedCaptureFile, std::error_code> reach_capture(const std::string& root,
                                                                const index::Capture& capture) {
  auto reached = reach_capture_file(root, capture_file_path(capture));
  if (auto* file = std::get_if<ReachedCaptureFile>(&reached)) {
    if (const std::error_code error = check_capture_file(capture, *file)) return error;
  }
  return reached;
}

}  // namespace glimbra::fileops
