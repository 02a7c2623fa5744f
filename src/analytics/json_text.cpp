#include "analytics/json_text.h"

#include <algorithm>

#include "lib/json.h"
#include "stores/store_json.h"

namespace glimbra::analytics {

void append_json_string(std::string& out, std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\';
  });
  if (!plain) {
    out += compact_json_text(Json(std::string(text)));
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

}  // namespace glimbra::analytics
