// Feeds arbitrary bytes to the minisign key and signature readers, as text and as the base64 the settings carry.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/minisign.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto key = glimbra::minisign::parse_public_key(text);
  auto signature = glimbra::minisign::parse_signature(text);
  if (key && signature) glimbra::minisign::verify(*key, *signature, glimbra::minisign::Blake2b512{});
  if (auto decoded = glimbra::minisign::decode_base64(text)) {
    glimbra::minisign::parse_public_key(*decoded);
    glimbra::minisign::parse_signature(*decoded);
  }
  return 0;
}
