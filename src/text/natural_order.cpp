/*
 * Splits a name into alternating runs of ASCII digits and of other characters. Each digit run
 * becomes its saturated numeric value and each other run becomes lower-cased UTF-8, and names are
 * ordered by comparing these chunk lists position by position. natural_compare builds both keys on
 * every call, while natural_key_less compares keys a caller has built once.
 */
#include "text/natural_order.h"

#include <limits>

#include "text/unicode_case.h"
#include "text/utf8.h"

namespace glimbra {

namespace {

constexpr unsigned __int128 kLargest = std::numeric_limits<unsigned __int128>::max();

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

unsigned __int128 saturating_decimal(std::string_view digits) {
  unsigned __int128 value = 0;
  for (char c : digits) {
    const unsigned digit = static_cast<unsigned>(c - '0');
    // Stops before value * 10 + digit would pass the 128-bit maximum, so every longer run yields
    // the same largest value.
    if (value > (kLargest - digit) / 10) return kLargest;
    value = value * 10 + digit;
  }
  return value;
}

// -1, 0 or 1 as a sorts before, with or after b.
int compare_chunks(const NaturalChunk& a, const NaturalChunk& b) {
  // At the same position a number sorts before text, so "7z" comes before "z7".
  if (a.is_number != b.is_number) return a.is_number ? -1 : 1;
  if (const int c = a.text.compare(b.text); c != 0) return c < 0 ? -1 : 1;
  // Number chunks all hold empty text, so only their values decide; leading zeros are lost, so
  // "007" and "7" tie.
  if (a.value != b.value) return a.value < b.value ? -1 : 1;
  return 0;
}

}  // namespace

NaturalSortKey natural_sort_key(std::string_view name) {
  NaturalSortKey key;
  std::size_t pos = 0;
  while (pos < name.size()) {
    const std::size_t start = pos;
    NaturalChunk chunk;
    if (is_ascii_digit(name[pos])) {
      while (pos < name.size() && is_ascii_digit(name[pos])) ++pos;
      chunk.is_number = true;
      chunk.value = saturating_decimal(name.substr(start, pos - start));
    } else {
      while (pos < name.size() && !is_ascii_digit(name[pos]))
        unicode::append_lower(chunk.text, utf8::decode_next(name, pos));
    }
    key.push_back(std::move(chunk));
  }
  return key;
}

bool natural_compare(std::string_view a, std::string_view b) {
  return natural_key_less(natural_sort_key(a), natural_sort_key(b));
}

bool natural_key_less(const NaturalSortKey& ka, const NaturalSortKey& kb) {
  const std::size_t common = std::min(ka.size(), kb.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const int c = compare_chunks(ka[i], kb[i]); c != 0) return c < 0;
  }
  return ka.size() < kb.size();
}

}  // namespace glimbra
