// Fuzzes the JPEG walks and the EXIF reading: segment markers, TIFF IFDs, the user comment (UTF-16 included) and
// the {...} fallback, plus the header probe with its orientation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "embedded/byte_source.h"
#include "embedded/containers.h"
#include "index/image_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  glimbra::embedded::embedded_from_exif_payload(std::string("Exif\0\0", 6) + std::string(input));
  std::string file("\xFF\xD8\xFF", 3);
  file.append(input);
  glimbra::embedded::MemoryByteSource source(file);
  glimbra::embedded::find_jpeg_metadata(source);
  glimbra::index::image_displayed_size(source);
  return 0;
}
