// Trimming of Unicode white space (the White_Space property) from both ends of UTF-8 text.
#pragma once

#include <string_view>

namespace glimbra {

// The text without the white-space characters at its ends; malformed bytes count as text, never as space.
std::string_view trim_white_space(std::string_view text);

}  // namespace glimbra
