// Locale-independent lower-casing and character tests by the Unicode 17.0 data, for ids, sorting and matching.
#pragma once

#include <string>
#include <string_view>

namespace glimbra::unicode {

// Appends the full lower-case mapping of one character (U+0130 gives "i" and U+0307; characters without a
// mapping, such as "ß", stay as they are).
void append_lower(std::string& out, char32_t code_point);

// Lower-cases UTF-8 text one character at a time, with no context rules: capital sigma always becomes
// small sigma. Malformed bytes become U+FFFD.
std::string to_lower(std::string_view text);

// Lower-cases UTF-8 text as a whole, applying the final-sigma rule: a capital sigma that ends a word
// becomes U+03C2. Malformed bytes become U+FFFD.
std::string to_lower_words(std::string_view text);

bool is_white_space(char32_t code_point);
bool is_cased(char32_t code_point);
bool is_case_ignorable(char32_t code_point);

}  // namespace glimbra::unicode
