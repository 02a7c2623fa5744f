// Feeds arbitrary bytes to the readers of library-metadata.json and collections.json: none may crash or
// hang, and whatever they read must come back unchanged from the text they write.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "collections/collections_store.h"
#include "metadata/metadata_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto maps = glimbra::parse_metadata_store_text(text)) {
    const auto again = glimbra::parse_metadata_store_text(glimbra::metadata_store_text(maps->captures, maps->projects));
    if (!again || again->captures != maps->captures || again->projects != maps->projects) std::abort();
  }
  if (const auto collections = glimbra::parse_collections_store_text(text)) {
    const auto again = glimbra::parse_collections_store_text(glimbra::collections_store_text(*collections));
    if (!again || *again != *collections) std::abort();
  }
  return 0;
}
