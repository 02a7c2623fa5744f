// Fuzzes the EXIF orientation reader and the turn it drives.
#include <cstddef>
#include <cstdint>

#include "decode/orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace glimbra::decode;
  const int orientation = exif_orientation(data, size);
  // Any bytes, readable or not, must yield an orientation from 1 to 8.
  if (orientation < 1 || orientation > 8) __builtin_trap();
  Image image;
  image.width = 3;
  image.height = 2;
  image.channels = 2;
  image.pixels.assign(image.row_bytes() * image.height, 7);
  apply_orientation(image, orientation);
  // A turn may swap the 3 by 2 image to 2 by 3, but must keep all 12 bytes and 6 pixels.
  if (image.pixels.size() != 12 || image.width * image.height != 6) __builtin_trap();
  return 0;
}
