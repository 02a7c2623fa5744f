/*
 * Implements the two byte sources. A small read from a file is served from a 16 KiB window, which
 * is refilled by one read at the requested offset whenever the bytes are not already inside it. A
 * read at least as large as the window goes straight to the file. The memory source copies from
 * its view.
 */
#include "embedded/byte_source.h"

#include <algorithm>
#include <cstring>

#include "platform/regular_file.h"

namespace glimbra::embedded {

int64_t FileByteSource::read_at(uint64_t offset, uint8_t* out, size_t n) {
  // A read whose end would pass INT64_MAX returns 0 bytes.
  if (offset > static_cast<uint64_t>(INT64_MAX) - n) return 0;
  if (n >= sizeof window_) return platform::read_at(fd_, offset, out, n);
  const bool inside = window_valid_ && offset >= window_offset_ && offset + n <= window_offset_ + window_length_;
  if (!inside) {
    const int64_t got = platform::read_once_at(fd_, offset, window_, sizeof window_);
    if (got < 0) {
      window_valid_ = false;
      return -1;
    }
    window_offset_ = offset;
    window_length_ = static_cast<size_t>(got);
    window_valid_ = true;
  }
  const uint64_t start = offset - window_offset_;
  // After a refill, start is 0, so the call returns whatever the refill got. For example, a
  // 50-byte file read at offset 40 for 20 bytes fills 10 bytes and returns 10, and a read at
  // offset 60 fills 0 and returns 0.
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
