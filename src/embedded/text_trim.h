// Trimming of Unicode white space (the White_Space property) at both ends of UTF-8 text.
#pragma once

#include <string_view>

namespace glimbra::embedded {

std::string_view trim_white_space(std::string_view text);

}  // namespace glimbra::embedded
