// Extended attributes of a file, read with a size cap (the stand-in for alternate data streams).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace glimbra::platform {

struct XattrValue {
  bool present = false;              // the attribute exists, whether or not it could be read
  std::optional<std::string> value;  // none when absent, unreadable or longer than the cap
};

// Attribute `name` of the open file `fd`, read only when it is at most `max_size` bytes long.
XattrValue read_xattr(int fd, const char* name, size_t max_size);

// False only when the open file `fd` certainly has no attribute in the "user." namespace: one call that spares
// reading absent attributes one by one.
bool may_have_user_xattrs(int fd);

// The same for a path (links not followed).
XattrValue read_xattr_at_path(const std::string& path, const char* name, size_t max_size);

}  // namespace glimbra::platform
