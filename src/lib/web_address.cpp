#include "lib/web_address.h"

#include <string>

#include "lib/unicode_case.h"
#include "lib/utf8.h"

namespace glimbra {

namespace {

std::string_view trim_white_space(std::string_view text) {
  // Skips leading white space one decoded code point at a time.
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!unicode::is_white_space(utf8::decode_next(text, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < text.size()) {
    const char32_t cp = utf8::decode_next(text, pos);
    // end marks the byte after the last non-white code point, which drops trailing white space.
    if (!unicode::is_white_space(cp)) end = pos;
  }
  return text.substr(begin, end - begin);
}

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
