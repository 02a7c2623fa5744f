// Secret random values from the system's generator.
#pragma once

#include <cstddef>
#include <string>

namespace glimbra::platform {

// `bytes` random bytes as lower-case hexadecimal text. Ends the process if no random source is available.
std::string random_hex_token(std::size_t bytes);

}  // namespace glimbra::platform
