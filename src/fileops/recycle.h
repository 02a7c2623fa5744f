// Moving captures and project folders to the Trash: never a permanent delete. Each item succeeds or fails
// with one short reason, which callers put after the item's name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace glimbra::fileops {

// Success (none) or the reason, for one item.
using RecycleResult = std::optional<std::string>;

// One result per item, in order; one item's failure does not stop the others.
std::vector<RecycleResult> recycle_items(const std::vector<std::filesystem::path>& items);

// One capture file of the library whose folder is `root`. A folder below `root` is held (reach_capture_file) and
// checked to be still at its path right before the file goes, and the file goes out of that held folder, so a link
// put at the folder's path sends nothing outside to the Trash.
RecycleResult recycle_capture_file(const std::string& root, const std::filesystem::path& path);

// The reason for a failed move to the Trash, by errno.
std::string recycle_failure_reason(int error_number);

}  // namespace glimbra::fileops
