// Fuzzes the PNG walks: the embedded-document search (text chunks, bounded inflation) and the header probe.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "embedded/byte_source.h"
#include "embedded/containers.h"
#include "index/image_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
  // Most inputs get the signature, so the walk past it is what the fuzzer explores.
  std::string bytes(kSignature, 8);
  bytes.append(reinterpret_cast<const char*>(data), size);
  glimbra::embedded::MemoryByteSource source(bytes);
  glimbra::embedded::find_png_metadata(source);
  glimbra::index::image_displayed_size(source);
  glimbra::embedded::MemoryByteSource raw(std::string_view(reinterpret_cast<const char*>(data), size));
  glimbra::embedded::read_embedded_capture(raw);
  return 0;
}
