// The capture id of an item after a move or rename, formed as the library's scan forms it.
#pragma once

#include <filesystem>
#include <string>

namespace glimbra::fileops {

// "f" with the volume serial and the file id when the library root's volume keeps file ids and the item's
// handle can be read (a link is not followed); otherwise "p" with the hash of the item's path text.
std::string capture_id_for_path(const std::string& root, const std::filesystem::path& item);

}  // namespace glimbra::fileops
