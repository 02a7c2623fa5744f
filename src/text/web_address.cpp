#include "text/web_address.h"

#include <string>

#include "text/text_trim.h"

namespace glimbra {

namespace {

bool starts_with_scheme(std::string_view text, std::string_view scheme) {
  if (text.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != scheme[i]) return false;
  }
  return true;
}

}  // namespace

bool is_web_address(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  return starts_with_scheme(trimmed, "https://") || starts_with_scheme(trimmed, "http://");
}

}  // namespace glimbra
