/*
 * Writes a JSON string literal directly when no byte needs escaping, and otherwise hands the whole
 * text to the general JSON writer.
 */
#include "analytics/json_text.h"

#include <cstring>

#include "base/json.h"
#include "stores/store_json.h"

namespace glimbra::analytics {

void append_json_string(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // A control byte, a byte of 0x7f or above, a quote or a backslash needs escaping, so the whole
    // text goes through compact_json_text instead.
    if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
      out += compact_json_text(Json(std::string(text)));
      return;
    }
  }
  const std::size_t at = out.size();
  out.resize(at + text.size() + 2);
  char* place = out.data() + at;
  place[0] = '"';
  std::memcpy(place + 1, text.data(), text.size());
  place[text.size() + 1] = '"';
}

}  // namespace glimbra::analytics
