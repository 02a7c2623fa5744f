// Fuzzes the embedded document reader (UTF-8 check, trimming, bounded nesting, field rules) and the timestamps.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "embedded/embedded_capture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  glimbra::embedded::parse_embedded_metadata(input);
  glimbra::embedded::parse_timestamp_millis(input);
  return 0;
}
