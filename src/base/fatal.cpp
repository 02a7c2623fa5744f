/*
 * Writes a message and a line break to standard error, flushes, and exits with status 101.
 */
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace glimbra {

void fatal(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace glimbra
