#include "fileops/capture_ids.h"

#include <fcntl.h>

#include "index/capture_id.h"
#include "platform/file_ids.h"

namespace glimbra::fileops {

std::string capture_id_for_path(const std::string& root, const std::filesystem::path& item) {
  const auto volume = platform::volume_identity(root);
  if (volume && platform::supports_file_ids(volume->file_system)) {
    if (const auto id = platform::file_id_at(AT_FDCWD, item.c_str()))
      return platform::file_id_text(volume->serial, *id);
  }
  return index::path_hash_id(item.native());
}

}  // namespace glimbra::fileops
