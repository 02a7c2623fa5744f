/*
 * Writes whole buffers to a descriptor through file_calls(), retrying a write that EINTR
 * interrupts and carrying on after short writes until every byte is out. A write that returns zero
 * ends with EIO, so the loop cannot spin without progress. The span version sends at most IOV_MAX
 * non-empty pieces per writev and keeps two things: the first piece not yet written whole, and how
 * much of that piece is already out.
 */
#include "platform/write_all.h"

#include <limits.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <vector>

#include "platform/file_calls.h"
#include "platform/os_error.h"

namespace glimbra::platform {

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = file_calls().write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (written == 0) return os_error(EIO);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::error_code write_all(int fd, std::span<const std::string_view> pieces) {
  std::vector<iovec> batch;
  batch.reserve(std::min<std::size_t>(pieces.size(), IOV_MAX));
  std::size_t next = 0;    // the first piece not written whole
  std::size_t offset = 0;  // how much of it is written
  for (;;) {
    // Skips pieces already written and empty ones, so the return below comes only once every piece
    // is fully out.
    while (next < pieces.size() && offset == pieces[next].size()) {
      ++next;
      offset = 0;
    }
    if (next == pieces.size()) return {};
    batch.clear();
    for (std::size_t i = next; i < pieces.size() && batch.size() < IOV_MAX; ++i) {
      const std::string_view piece = i == next ? pieces[i].substr(offset) : pieces[i];
      if (!piece.empty()) batch.push_back({const_cast<char*>(piece.data()), piece.size()});
    }
    const ssize_t written = file_calls().writev(fd, batch.data(), static_cast<int>(batch.size()));
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (written == 0) return os_error(EIO);
    // Spends the written count across the pieces. For example, with pieces of 3 and 5 bytes,
    // offset 0 and 4 bytes written, the first piece takes 3 and next moves on; the 1 byte left is
    // less than 5, so offset becomes 1.
    for (auto left = static_cast<std::size_t>(written); left > 0;) {
      const std::size_t rest = pieces[next].size() - offset;
      if (left < rest) {
        offset += left;
        break;
      }
      left -= rest;
      ++next;
      offset = 0;
    }
  }
}

}  // namespace glimbra::platform
