// The JSON value type of the whole back end: insertion-ordered, so written files and replies keep their key order.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace glimbra {

using Json = nlohmann::ordered_json;

// The value types that nlohmann's SAX parser hands to the handlers of our readers, which derive from it.
struct JsonSaxTypes {
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;
};

// Whether arrays and objects in `text` nest at most `max_depth` deep. Checked before parsing untrusted text,
// so the parser's recursion and memory stay bounded; strings are skipped, so brackets inside them don't count.
bool json_nesting_within(std::string_view text, int max_depth);

}  // namespace glimbra
