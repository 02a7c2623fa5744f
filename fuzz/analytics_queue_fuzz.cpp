// Feeds arbitrary bytes to the reader of analytics-queue.json: it may refuse the file but never crash or
// hang, and what it reads, written again, must read back to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analytics/queue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace glimbra::analytics;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto queue = deserialize_queue(text);
  if (!queue) return 0;
  const std::string written = serialize_queue(*queue);
  const auto again = deserialize_queue(written);
  if (!again || serialize_queue(*again) != written) std::abort();
  return 0;
}
