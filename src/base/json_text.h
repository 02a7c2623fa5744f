// JSON text written piece by piece into one string: the compact form of a value, and texts as JSON strings.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace glimbra {

// Appends the compact text of `value` to `out`, invalid UTF-8 written as U+FFFD: the form of every reply the page
// reads.
void append_json_text(std::string& out, const Json& value);

// Appends `text` as a JSON string, exactly as append_json_text(out, Json(text)) would; a text that needs no
// escaping (most file names and paths) is copied as it is, without becoming a value first.
void append_json_string(std::string& out, std::string_view text);

}  // namespace glimbra
