// Bounds-checked reading of TIFF data (the body of an EXIF segment): byte order, IFD entries and tags.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace glimbra::embedded {

struct TiffEntry {
  uint16_t tag = 0;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value_offset = 0;  // offset of the entry's 4-byte value field within the TIFF data
};

class TiffView {
 public:
  // None unless the data holds a valid header ("II" or "MM", 42, at least 16 bytes).
  static std::optional<TiffView> open(std::string_view data);

  bool little_endian() const { return little_endian_; }
  std::string_view data() const { return data_; }
  uint32_t ifd0_offset() const { return ifd0_; }

  std::optional<uint16_t> u16(uint64_t offset) const;
  std::optional<uint32_t> u32(uint64_t offset) const;

  // The first entry with `tag` among the first 512 entries of the IFD at `ifd_offset`.
  std::optional<TiffEntry> find(uint32_t ifd_offset, uint16_t tag) const;

  // The 32-bit number an entry points at: in the value field when the count is below 5, else at the offset
  // the value field holds.
  std::optional<uint32_t> pointer_value(const TiffEntry& entry) const;

 private:
  std::string_view data_;
  bool little_endian_ = true;
  uint32_t ifd0_ = 0;
};

}  // namespace glimbra::embedded
