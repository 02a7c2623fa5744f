/*
 * Appends JSON text to a caller's string: values through nlohmann's serializer, and strings by a
 * plain copy when no byte needs escaping.
 */
#include "base/json_text.h"

#include <algorithm>

namespace glimbra {

void append_json_text(std::string& out, const Json& value) {
  nlohmann::detail::serializer<Json> writer(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                                            Json::error_handler_t::replace);
  // No pretty printing, no ASCII escaping, indent 0: the compact form.
  writer.dump(value, false, false, 0);
}

void append_json_string(std::string& out, std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Only printable ASCII other than a quote or backslash passes through the serializer
    // unchanged.
    return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
  });
  if (!plain) return append_json_text(out, Json(std::string(text)));
  out += '"';
  out.append(text);
  out += '"';
}

}  // namespace glimbra
