/*
 * Reads TIFF structures with every access bounds-checked. open fixes the byte order and the IFD0
 * offset, and u16/u32 honour that order and return none past the data's end. find scans an IFD's
 * 12-byte entries for a tag, and pointer_value follows an entry's value field.
 */
#include "embedded/tiff.h"

namespace glimbra::embedded {

namespace {

// Caps the scan of an IFD whose entry count is large or corrupt.
constexpr uint32_t kMaxEntries = 512;

}  // namespace

std::optional<TiffView> TiffView::open(std::string_view data) {
  // 16 bytes is the least data open accepts; anything shorter is rejected outright.
  if (data.size() < 16) return std::nullopt;
  TiffView view;
  view.data_ = data;
  if (data[0] == 'I' && data[1] == 'I') {
    view.little_endian_ = true;
  } else if (data[0] == 'M' && data[1] == 'M') {
    view.little_endian_ = false;
  } else {
    return std::nullopt;
  }
  // After "II" or "MM" the header must hold 42 in that byte order, followed by a readable IFD0
  // offset.
  if (view.u16(2) != 42) return std::nullopt;
  const auto ifd0 = view.u32(4);
  if (!ifd0) return std::nullopt;
  view.ifd0_ = *ifd0;
  return view;
}

std::optional<uint16_t> TiffView::u16(uint64_t offset) const {
  // The offset is compared first so that size − offset cannot wrap; a 10-byte view accepts offsets
  // 0 to 8.
  if (offset > data_.size() || data_.size() - offset < 2) return std::nullopt;
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + offset);
  return little_endian_ ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : static_cast<uint16_t>((p[0] << 8) | p[1]);
}

std::optional<uint32_t> TiffView::u32(uint64_t offset) const {
  if (offset > data_.size() || data_.size() - offset < 4) return std::nullopt;
  const auto* p = reinterpret_cast<const uint8_t*>(data_.data() + offset);
  if (little_endian_) return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

std::optional<TiffEntry> TiffView::find(uint32_t ifd_offset, uint16_t tag) const {
  const auto count = u16(ifd_offset);
  if (!count) return std::nullopt;
  const uint32_t n = *count < kMaxEntries ? *count : kMaxEntries;
  for (uint32_t i = 0; i < n; ++i) {
    // Entries follow the 2-byte count, 12 bytes each: tag, type, count, then the 4-byte value
    // field at +8.
    const uint64_t at = uint64_t{ifd_offset} + 2 + uint64_t{i} * 12;
    const auto entry_tag = u16(at);
    // An entry cut off by the end of the data ends the search with none.
    if (!entry_tag) return std::nullopt;
    if (*entry_tag != tag) continue;
    const auto type = u16(at + 2);
    const auto entry_count = u32(at + 4);
    // The value field must be readable so that callers can read u32 at value_offset.
    if (!type || !entry_count || !u32(at + 8)) return std::nullopt;
    return TiffEntry{tag, *type, *entry_count, static_cast<uint32_t>(at + 8)};
  }
  return std::nullopt;
}

std::optional<uint32_t> TiffView::pointer_value(const TiffEntry& entry) const {
  if (entry.count < 5) return u32(entry.value_offset);
  const auto target = u32(entry.value_offset);
  if (!target) return std::nullopt;
  return u32(*target);
}

}  // namespace glimbra::embedded
