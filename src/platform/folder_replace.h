// Replacing a whole folder by the contents of a tar archive (gzip-compressed or not), so that the folder's name
// always names one complete folder: the old one or the new one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimbra::platform {

struct FolderArchiveLimits {
  std::uint64_t max_bytes = std::uint64_t{1} << 30;  // of all files together, as extracted
  std::uint64_t max_entries = 10000;
};

// The process that unpacked an archive into `name` beside `folder` (".<folder's name>.update-<process>-XXXXXX"),
// when it is such a folder.
std::optional<pid_t> unpacking_folder_owner(const std::string& folder, std::string_view name);

// Extracts the archive read from `archive_fd` (from its start) into a new folder beside `folder`, checks that
// every name in `required` is a regular file there, makes it durable, swaps it with `folder` in one rename and
// removes the old contents. Only regular files and folders are taken, under relative names without "..";
// permission bits beyond 0755 are dropped. Any other entry, or more than the limits allow, refuses the archive.
// False, with `folder` as it was, when anything fails before the swap.
bool replace_folder_from_archive(const std::string& folder, int archive_fd, const std::vector<std::string>& required,
                                 const FolderArchiveLimits& limits = {});

}  // namespace glimbra::platform
