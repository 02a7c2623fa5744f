// Feeds arbitrary bytes to the release-manifest reader and the version parser it leads to.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/release_manifest.h"
#include "update/semver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto manifest = glimbra::parse_release_manifest(text, "linux-x86_64")) {
    glimbra::parse_semver(manifest->version);
  }
  auto a = glimbra::parse_semver(text.substr(0, size / 2));
  auto b = glimbra::parse_semver(text.substr(size / 2));
  if (a && b) glimbra::compare_semver(*a, *b);
  return 0;
}
