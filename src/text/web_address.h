// The test whether a text is an http or https address, used before a source address is kept or opened.
#pragma once

#include <string_view>

namespace glimbra {

// True when the text, without Unicode white space at either end and with ASCII letters lower-cased,
// begins with "https://" or "http://" and has at least one character after it.
bool is_web_address(std::string_view text);

}  // namespace glimbra
