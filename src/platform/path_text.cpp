/*
 * Turns a path's native bytes into valid UTF-8 text.
 */
#include "platform/path_text.h"

#include "text/utf8.h"

namespace glimbra::platform {

std::string path_to_string_lossy(const std::filesystem::path& path) { return utf8::make_valid(path.native()); }

}  // namespace glimbra::platform
