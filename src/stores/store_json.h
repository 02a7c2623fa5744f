// The JSON text of store files: a strict reader (duplicate keys, trailing text and deep nesting refused, or
// repeated keys counted by their last value where a store takes them so) and the two written forms, pretty
// (two-space indent, no final newline) and compact.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace glimbra {

using StoreJsonLimits = JsonLimits;

// The one JSON value that the text holds, or none when the text is not UTF-8 JSON throughout, holds
// anything but white space after the value, starts with a byte-order mark, or breaks a limit. `repeated_kept`,
// when given, is set when a repeated key kept its last value (where the limits let it), losing its earlier one.
std::optional<Json> parse_store_json(std::string_view text, const StoreJsonLimits& limits = {},
                                     bool* repeated_kept = nullptr);

// Two-space indentation, ": " between key and value, short escapes and lower-case \u00xx for control
// characters, other characters as they are (malformed UTF-8 as U+FFFD), no newline at the end.
std::string pretty_json_text(const Json& value);

// The same without any spaces or line breaks.
std::string compact_json_text(const Json& value);

}  // namespace glimbra
