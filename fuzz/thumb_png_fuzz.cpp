// Fuzzes the PNG routes of the thumbnailer: the streamed, box-reduced read, the whole-image read and the reduced
// read of images too large to be read whole.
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
    static decode::DecodeBudget budget(decode::machine_memory_budget());
    decode::DecodeGrant grant(budget);
    const uint32_t target = thumbnails::target_width(thumb);
    const double ratio = thumbnails::crop_ratio(thumb);
    decode::PngRoute route = decode::decode_png_subsampled(f, target, ratio, grant);
    if (route.hand_over && std::fseek(f, 0, SEEK_SET) == 0)
      route.image = decode::decode_png_full(f, target, ratio, grant);
    if (route.image) thumbnails::finish_thumbnail(std::move(*route.image), thumb);
    if (std::fseek(f, 0, SEEK_SET) == 0) {
      if (auto reduced = decode::decode_png_reduced(f, target, ratio, grant))
        thumbnails::finish_thumbnail(std::move(*reduced), thumb);
    }
    std::fclose(f);
  }
  return 0;
}
