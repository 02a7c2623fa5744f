// UTF-8 decoding and encoding that never fails: malformed bytes read as U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace glimbra::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the character that starts at `pos` and advances `pos` past it. A malformed sequence reads as
// U+FFFD and consumes its maximal valid prefix (at least one byte), as the Unicode standard recommends.
char32_t decode_next(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF are written as U+FFFD.
void append(std::string& out, char32_t code_point);

// The text with every malformed sequence replaced by U+FFFD; valid text comes back unchanged.
std::string make_valid(std::string_view text);

bool is_valid(std::string_view text);

}  // namespace glimbra::utf8
