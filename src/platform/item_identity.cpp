#include "platform/item_identity.h"

#include <sys/stat.h>

namespace glimbra::platform {

std::optional<ItemIdentity> item_identity(const std::filesystem::path& path, bool follow_links) {
  struct stat info {};
  if ((follow_links ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) return std::nullopt;
  const ItemKind kind = S_ISREG(info.st_mode)   ? ItemKind::file
                        : S_ISDIR(info.st_mode) ? ItemKind::folder
                        : S_ISLNK(info.st_mode) ? ItemKind::link
                                                : ItemKind::other;
  return ItemIdentity{kind, info.st_dev, info.st_ino};
}

bool is_plain_file(const std::filesystem::path& path) {
  const auto item = item_identity(path, false);
  return item && item->kind == ItemKind::file;
}

}  // namespace glimbra::platform
