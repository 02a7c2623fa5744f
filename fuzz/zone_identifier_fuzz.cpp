// Fuzzes the Zone.Identifier text reader and the host-name extraction of source addresses.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "embedded/download_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  glimbra::embedded::download_source_from_zone_text(input);
  glimbra::embedded::source_host(input);
  return 0;
}
