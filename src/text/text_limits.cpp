/*
 * Counts code points only when the byte length could exceed the limit, since no character is
 * shorter than one byte.
 */
#include "text/text_limits.h"

#include "text/utf8.h"

namespace glimbra {

bool exceeds_characters(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return false;
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); utf8::decode_next(text, pos)) {
    if (++count > limit) return true;
  }
  return false;
}

}  // namespace glimbra
