// The JSON value type of the whole back end: insertion-ordered, so written files and replies keep their key order.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace glimbra {

using Json = nlohmann::ordered_json;

// Whether arrays and objects in `text` nest at most `max_depth` deep. Checked before parsing untrusted text,
// so the parser's recursion and memory stay bounded; strings are skipped, so brackets inside them don't count.
bool json_nesting_within(std::string_view text, int max_depth);

}  // namespace glimbra
