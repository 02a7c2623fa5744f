/*
 * Forms a capture's id after a move or rename: a file id from the volume serial and handle when
 * the root's file system keeps file ids and the handle reads, else a hash of the path text; a name
 * that held a path id keeps a path id while its file has other hard links.
 */
#include "fileops/capture_ids.h"

#include <fcntl.h>

#include "index/capture_id.h"
#include "platform/file_ids.h"
#include "platform/item_identity.h"

namespace glimbra::fileops {

std::string capture_id_for_path(const std::string& root, const std::filesystem::path& item) {
  return capture_id_for_path(root, item, item);
}

std::string capture_id_for_path(const std::string& root, const std::filesystem::path& item,
                                const std::filesystem::path& reach) {
  const auto volume = platform::volume_identity(root);
  if (volume && platform::supports_file_ids(volume->file_system)) {
    if (const auto id = platform::file_id_at(AT_FDCWD, reach.c_str()))
      return platform::file_id_text(volume->serial, *id);
  }
  return index::path_hash_id(item.native());
}

std::string moved_capture_id(const std::string& root, const std::filesystem::path& item,
                             const std::filesystem::path& reach, const std::string& old_id) {
  std::string id = capture_id_for_path(root, item, reach);
  // A path id, or an old file id, stands as formed.
  if (platform::file_id_volume(id).empty() || !platform::file_id_volume(old_id).empty()) return id;
  const auto file = platform::item_identity(reach, false);
  // Example: old "p" id, links 3 gives the new path's hash, not the shared file id.
  if (file && file->links > 1) return index::path_hash_id(item.native());
  return id;
}

}  // namespace glimbra::fileops
