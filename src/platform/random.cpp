/*
 * Makes hexadecimal tokens from libsodium's generator.
 */
#include "platform/random.h"

#include <sodium.h>

#include <vector>

#include "base/fatal.h"

namespace glimbra::platform {

std::string random_hex_token(std::size_t bytes) {
  if (sodium_init() < 0) fatal("no source of random numbers");
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  // sodium_bin2hex writes a final NUL, so one byte more is made and then dropped: 8 bytes give 16
  // characters.
  std::string hex(bytes * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), raw.data(), raw.size());
  hex.pop_back();
  return hex;
}

}  // namespace glimbra::platform
