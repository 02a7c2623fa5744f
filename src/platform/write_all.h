// Writing every byte to an open file through the file calls in force (file_calls.h), so tests can fail or cut
// short any write.
#pragma once

#include <span>
#include <string_view>
#include <system_error>

namespace glimbra::platform {

// Writes all of `bytes` to the open file, continuing short and interrupted writes; the errno of a failure (EIO for
// a write that makes no progress).
std::error_code write_all(int fd, std::string_view bytes);

// The same for the pieces one after the other, with gathered writes, so a text kept in parts is never copied into
// one buffer first.
std::error_code write_all(int fd, std::span<const std::string_view> pieces);

}  // namespace glimbra::platform
