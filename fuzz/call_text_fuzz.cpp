// Feeds arbitrary bytes to the reader of the page's and the test bridge's call texts, and reads arguments
// from whatever it accepts.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ipc/args.h"
#include "ipc/call_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  glimbra::top_level_text(text, "cmd");
  glimbra::CallText call = glimbra::parse_call_text(text);
  if (call.value) {
    glimbra::CommandArgs read("fuzzed", *call.value);
    read.optional_text("cmd");
    read.texts("ids");
  }
  return 0;
}
