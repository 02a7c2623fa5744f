#include "shell/reply_deflate.h"

#include <zlib.h>

#include <new>

namespace glimbra::shell {

std::string deflate_text(std::string_view text) {
  uLongf size = compressBound(text.size());
  std::string deflated(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                text.size(), Z_BEST_SPEED) != Z_OK) {
    throw std::bad_alloc();
  }
  deflated.resize(size);
  // The buffer was sized for the worst case, about the whole text: a parked reply keeps only its deflated bytes.
  deflated.shrink_to_fit();
  return deflated;
}

}  // namespace glimbra::shell
