// The JSON value type of the whole back end: insertion-ordered, so written files and replies keep their key order.
#pragma once

#include <nlohmann/json.hpp>

namespace glimbra {

using Json = nlohmann::ordered_json;

}  // namespace glimbra
