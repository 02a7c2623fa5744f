// Compact JSON text written piece by piece, for the statistics paths that run on every recorded event; the
// result is byte for byte what compact_json_text writes for the same values.
#pragma once

#include <string>
#include <string_view>

namespace glimbra::analytics {

// Appends `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);

}  // namespace glimbra::analytics
