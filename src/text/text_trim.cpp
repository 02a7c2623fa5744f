/*
 * Trims by decoding UTF-8: it skips leading white space, then scans the rest and records the end
 * of the last non-space character. Text made only of white space yields an empty view at its end.
 */
#include "text/text_trim.h"

#include "text/unicode_case.h"
#include "text/utf8.h"

namespace glimbra {

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!unicode::is_white_space(utf8::decode_next(text, next))) break;
    begin = next;
  }
  std::size_t end = begin;
  std::size_t pos = begin;
  while (pos < text.size()) {
    const char32_t code_point = utf8::decode_next(text, pos);
    if (!unicode::is_white_space(code_point)) end = pos;
  }
  return text.substr(begin, end - begin);
}

}  // namespace glimbra
