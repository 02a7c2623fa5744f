// What an item on disk is, and which file it is, for the checks of the file operations.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace glimbra::platform {

enum class ItemKind { file, folder, link, other };

struct ItemIdentity {
  ItemKind kind = ItemKind::other;
  dev_t device = 0;
  ino_t inode = 0;
  nlink_t links = 1;  // the names the item has (hard links)
};

// The item at `path`, a link there followed or not; none (errno set) when it cannot be read.
std::optional<ItemIdentity> item_identity(const std::filesystem::path& path, bool follow_links);

// The item `name` of the folder open as `folder` (AT_FDCWD: `name` is a path), a link there not followed; none
// (errno set) when it cannot be read.
std::optional<ItemIdentity> item_identity_at(int folder, const char* name);

// Whether `path` reaches its item through a link below `folder`: some part of it after `folder` (the item
// itself included) is a link, or cannot be read. False for a path that does not lie below `folder`.
bool leads_through_link(const std::filesystem::path& folder, const std::filesystem::path& path);

// Whether the file's folder lets this process remove the file (write and search rights, and for a sticky
// folder ownership of the file or the folder): no error, or the one that says why not.
std::error_code source_removal_error(const std::string& path);

}  // namespace glimbra::platform
