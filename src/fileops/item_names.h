// The one check of every name the user types for a capture file or a project folder.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "fileops/file_op_error.h"

namespace glimbra::fileops {

// The cleaned name (white space trimmed, trailing dots and blanks removed, a repeated extension cut once), or
// why it cannot name an item. `extension` (empty: none) is the one the caller will append after a ".". A name
// must fit 255 UTF-16 units and, here, 255 bytes with the extension.
std::variant<std::string, FileOpError> validate_item_name(std::string_view typed, std::string_view extension);

// The extension of a file name: the text after its last ".", none when it has no "." or only a leading one.
std::string_view name_extension(std::string_view file_name);

// A file name split for numbering: "shot.png" gives "shot" and "png"; "notes" and ".hidden" have no extension.
struct NameParts {
  std::string stem;
  std::string extension;
  bool has_dot = false;  // a name ending in "." has an empty extension and still a dot
};
NameParts split_file_name(std::string_view file_name);

// "{stem} {n}.{ext}", or "{stem} {n}" without an extension.
std::string numbered_name(const NameParts& parts, unsigned n);

}  // namespace glimbra::fileops
