// Extended attributes of a file, read with a size cap (the stand-in for alternate data streams).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace glimbra::platform {

// The value of attribute `name` of the open file `fd`; none when it is absent, unreadable or longer than
// `max_size` bytes.
std::optional<std::string> read_xattr(int fd, const char* name, size_t max_size);

// The same for a path (links not followed).
std::optional<std::string> read_xattr_at_path(const std::string& path, const char* name, size_t max_size);

}  // namespace glimbra::platform
