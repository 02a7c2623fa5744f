#include "embedded/byte_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace glimbra::embedded {

namespace {

int64_t pread_full(int fd, uint64_t offset, uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return static_cast<int64_t>(done);
}

// One read: a regular file returns less only at its end, so the window needs no second call to find that.
int64_t pread_once(int fd, uint64_t offset, uint8_t* out, size_t n) {
  for (;;) {
    const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

int64_t FileByteSource::read_at(uint64_t offset, uint8_t* out, size_t n) {
  if (offset > static_cast<uint64_t>(INT64_MAX) - n) return 0;
  if (n >= sizeof window_) return pread_full(fd_, offset, out, n);
  const bool inside = window_valid_ && offset >= window_offset_ && offset + n <= window_offset_ + window_length_;
  if (!inside) {
    const int64_t got = pread_once(fd_, offset, window_, sizeof window_);
    if (got < 0) {
      window_valid_ = false;
      return -1;
    }
    window_offset_ = offset;
    window_length_ = static_cast<size_t>(got);
    window_valid_ = true;
  }
  const uint64_t start = offset - window_offset_;
  const size_t available = start >= window_length_ ? 0 : window_length_ - static_cast<size_t>(start);
  const size_t count = std::min(n, available);
  std::memcpy(out, window_ + start, count);
  return static_cast<int64_t>(count);
}

int64_t MemoryByteSource::read_at(uint64_t offset, uint8_t* out, size_t n) {
  if (offset >= bytes_.size()) return 0;
  const size_t count = std::min<uint64_t>(n, bytes_.size() - offset);
  std::memcpy(out, bytes_.data() + offset, count);
  return static_cast<int64_t>(count);
}

}  // namespace glimbra::embedded
