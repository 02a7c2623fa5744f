// Fuzzes the JPEG routes of the thumbnailer: the DCT-scaled crop read with its EXIF orientation, and the whole read.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "decode/jpeg_decode.h"
#include "thumbnails/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glimbra;
  if (size == 0) return 0;
  std::FILE* f = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  static decode::DecodeBudget budget(decode::machine_memory_budget());
  decode::DecodeGrant grant(budget);
  auto image = decode::decode_jpeg_scaled(f, 560, 1.0, grant);
  if (!image && std::fseek(f, 0, SEEK_SET) == 0) image = decode::decode_jpeg_full(f, 560, 1.0, grant);
  std::fclose(f);
  if (image) thumbnails::finish_thumbnail(std::move(*image), thumbnails::ThumbnailSize::grid);
  return 0;
}
