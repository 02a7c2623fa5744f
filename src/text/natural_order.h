// Natural order of names: runs of digits compare as numbers, other text after Unicode lower-casing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glimbra {

// One run of a name: a number (a run of ASCII digits) or text (any other run, lower-cased).
struct NaturalChunk {
  bool is_number = false;
  std::string text;             // empty in a number chunk
  unsigned __int128 value = 0;  // 0 in a text chunk; a run beyond 128 bits holds the largest value
};

using NaturalSortKey = std::vector<NaturalChunk>;

NaturalSortKey natural_sort_key(std::string_view name);

// True when `a` sorts strictly before `b`. A strict weak ordering: names with equal keys (File007 and
// file7) compare equal, so callers keep their order with a stable sort.
bool natural_compare(std::string_view a, std::string_view b);

// The same order on keys made beforehand: a sort makes each name's key once, not once per comparison.
bool natural_key_less(const NaturalSortKey& a, const NaturalSortKey& b);

}  // namespace glimbra
