#include "platform/xattrs.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string_view>

namespace glimbra::platform {

namespace {

template <typename Get>
XattrValue read_capped(size_t max_size, Get get) {
  // Most files have no such attribute or a short one: a small first try saves clearing a large buffer.
  // One byte of room beyond the cap tells a value at the cap from a longer one without a size query.
  char small[1024];
  ssize_t n = get(small, sizeof small);
  if (n >= 0) {
    if (static_cast<size_t>(n) > max_size) return {true, std::nullopt};
    return {true, std::string(small, static_cast<size_t>(n))};
  }
  if (errno == ENODATA || errno == ENOTSUP) return {};
  if (errno != ERANGE || max_size < sizeof small) return {true, std::nullopt};
  std::string value(max_size + 1, '\0');
  n = get(value.data(), value.size());
  if (n < 0 || static_cast<size_t>(n) > max_size) return {true, std::nullopt};
  value.resize(static_cast<size_t>(n));
  return {true, std::move(value)};
}

}  // namespace

XattrValue read_xattr(int fd, const char* name, size_t max_size) {
  return read_capped(max_size, [&](char* buf, size_t size) { return ::fgetxattr(fd, name, buf, size); });
}

bool may_have_user_xattrs(int fd) {
  char names[4096];
  const ssize_t n = ::flistxattr(fd, names, sizeof names);
  if (n < 0) return errno != ENOTSUP;
  for (ssize_t at = 0; at < n;) {
    const std::string_view name(names + at);
    if (name.rfind("user.", 0) == 0) return true;
    at += static_cast<ssize_t>(name.size()) + 1;
  }
  return false;
}

XattrValue read_xattr_at_path(const std::string& path, const char* name, size_t max_size) {
  return read_capped(max_size, [&](char* buf, size_t size) { return ::lgetxattr(path.c_str(), name, buf, size); });
}

}  // namespace glimbra::platform
