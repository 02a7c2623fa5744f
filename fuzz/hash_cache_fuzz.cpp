// Feeds arbitrary bytes to the reader of hash-cache.json: it may not crash or hang, and whatever it reads must
// come back unchanged from the text the writer makes of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "duplicates/hash_cache_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto entries = glimbra::duplicates::parse_hash_cache(text)) {
    const auto again = glimbra::duplicates::parse_hash_cache(glimbra::duplicates::hash_cache_text(*entries));
    if (!again || *again != *entries) std::abort();
  }
  return 0;
}
