/*
 * Maps a descriptor to its /proc/self/fd link and reads that link for the name the kernel reports
 * now.
 */
#include "platform/descriptor_path.h"

#include <limits.h>
#include <unistd.h>

#include <string>

namespace glimbra::platform {

std::filesystem::path descriptor_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::filesystem::path current_path_of(int fd) {
  char target[PATH_MAX];
  const ssize_t size = ::readlink(descriptor_path(fd).c_str(), target, sizeof(target) - 1);
  // Targets that are not absolute, as for pipes and sockets, count as unknown.
  if (size <= 0 || target[0] != '/') return {};
  return std::string(target, static_cast<size_t>(size));
}

}  // namespace glimbra::platform
