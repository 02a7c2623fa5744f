// The JSON text of store files: a strict reader (duplicate keys, trailing text and deep nesting refused, or
// repeated keys counted by their last value where a store takes them so) and the two written forms, pretty
// (two-space indent, no final newline) and compact.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace glimbra {

using StoreJsonLimits = JsonLimits;

// The one JSON value that the text holds, or none when the text is not UTF-8 JSON throughout, holds
// anything but white space after the value, starts with a byte-order mark, or breaks a limit. `repeated_kept`,
// when given, is set when a repeated key kept its last value (where the limits let it), losing its earlier one.
std::optional<Json> parse_store_json(std::string_view text, const StoreJsonLimits& limits = {},
                                     bool* repeated_kept = nullptr);

// The entries of the array under `key` in a store file's object, each read by `read` (giving an optional entry);
// none when the text is not such an object. A repeated key counts with its last value, as in any reader of a JSON
// document; its earlier value, and entries that do not read, are left out and said through `dropped_some`.
template <typename Entry, typename Read>
std::optional<std::vector<Entry>> parse_store_list(std::string_view text, const char* key, const Read& read,
                                                   bool* dropped_some) {
  bool repeated = false;
  const std::optional<Json> document = parse_store_json(text, {.refuse_duplicates_to_depth = 0}, &repeated);
  if (!document || !document->is_object()) return std::nullopt;
  const auto list = document->find(key);
  if (list == document->end() || !list->is_array()) return std::nullopt;
  std::vector<Entry> entries;
  for (const Json& element : *list) {
    if (std::optional<Entry> entry = read(element)) {
      entries.push_back(std::move(*entry));
    } else if (dropped_some != nullptr) {
      *dropped_some = true;
    }
  }
  if (repeated && dropped_some != nullptr) *dropped_some = true;
  return entries;
}

// Two-space indentation, ": " between key and value, short escapes and lower-case \u00xx for control
// characters, other characters as they are (malformed UTF-8 as U+FFFD), no newline at the end.
std::string pretty_json_text(const Json& value);

// The same without any spaces or line breaks.
std::string compact_json_text(const Json& value);

}  // namespace glimbra
