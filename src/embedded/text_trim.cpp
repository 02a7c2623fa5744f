/*
 * Trims Unicode white space by decoding every code point. The first and last non-white code points
 * bound the result; empty or all-white text gives an empty view.
 */
#include "embedded/text_trim.h"

#include "lib/unicode_case.h"
#include "lib/utf8.h"

namespace glimbra::embedded {

std::string_view trim_white_space(std::string_view text) {
  size_t begin = text.size();
  size_t end = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t start = pos;
    const char32_t c = utf8::decode_next(text, pos);
    if (!unicode::is_white_space(c)) {
      if (begin == text.size()) begin = start;
      end = pos;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace glimbra::embedded
