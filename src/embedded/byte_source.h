// Random-access bytes for the container walkers: an open file behind a small cache, or memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace glimbra::embedded {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `n` bytes at `offset` into `out`; returns how many (fewer at the end), or -1 on a read error.
  virtual int64_t read_at(uint64_t offset, uint8_t* out, size_t n) = 0;

  // Exactly `n` bytes at `offset`, or false.
  bool read_exact(uint64_t offset, uint8_t* out, size_t n) {
    return read_at(offset, out, n) == static_cast<int64_t>(n);
  }
};

// Reads an open file (not owned) through a 16 KiB window: the headers the probes walk, a camera's Exif block
// included, usually fit in one read.
class FileByteSource final : public ByteSource {
 public:
  explicit FileByteSource(int fd) : fd_(fd) {}
  int64_t read_at(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  int fd_;
  uint8_t window_[16384];
  uint64_t window_offset_ = 0;
  size_t window_length_ = 0;
  bool window_valid_ = false;
};

class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::string_view bytes) : bytes_(bytes) {}
  int64_t read_at(uint64_t offset, uint8_t* out, size_t n) override;

 private:
  std::string_view bytes_;
};

}  // namespace glimbra::embedded
