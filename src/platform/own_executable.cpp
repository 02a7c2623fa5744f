/*
 * Reads the /proc/self/exe link; any failure to read it yields none.
 */
#include "platform/own_executable.h"

namespace glimbra::platform {

std::optional<std::filesystem::path> own_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

}  // namespace glimbra::platform
