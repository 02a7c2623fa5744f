// The capture id of an item after a move or rename, formed as the library's scan forms it.
#pragma once

#include <filesystem>
#include <string>

namespace glimbra::fileops {

// "f" with the volume serial and the file id when the library root's volume keeps file ids and the item's
// handle can be read (a link is not followed); otherwise "p" with the hash of the item's path text.
std::string capture_id_for_path(const std::string& root, const std::filesystem::path& item);

// The same, with the file id read through `reach`, a path to the item by way of a folder held since before the act
// (FolderHandle::reach): a link put at the name of `item`'s folder after the act is not followed, so the id is the
// moved or renamed item's own, never an outside file's or another capture's. A path id still hashes `item`.
std::string capture_id_for_path(const std::string& root, const std::filesystem::path& item,
                                const std::filesystem::path& reach);

// The id that a capture which had `old_id` takes at `item` after the program moved or renamed it, read as the one
// above. A file with other names (hard links) has its file id on one name alone and path ids on the others (see
// the scan): a name that had a path id takes the path id of its new path, so the move never gives it the file id,
// and with it the records, of another of its names.
std::string moved_capture_id(const std::string& root, const std::filesystem::path& item,
                             const std::filesystem::path& reach, const std::string& old_id);

}  // namespace glimbra::fileops
