// Fuzzes the PNG routes of the thumbnailer: the streamed, box-reduced read and the whole-image read.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "decode/png_decode.h"
#include "thumbnails/render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glimbra;
  if (size == 0) return 0;
  for (auto thumb : {thumbnails::ThumbnailSize::grid, thumbnails::ThumbnailSize::inspector}) {
    std::FILE* f = ::fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f == nullptr) return 0;
    decode::PngRoute route = decode::decode_png_subsampled(f, thumbnails::target_width(thumb), thumbnails::crop_ratio(thumb));
    if (route.hand_over && std::fseek(f, 0, SEEK_SET) == 0) route.image = decode::decode_png_full(f);
    std::fclose(f);
    if (route.image) thumbnails::finish_thumbnail(std::move(*route.image), thumb);
  }
  return 0;
}
