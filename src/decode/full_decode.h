// The whole-image decoder: the format told by the file's content, the image turned by its EXIF orientation.
#pragma once

#include <cstdio>
#include <optional>

#include "decode/image.h"

namespace glimbra::decode {

// PNG or JPEG by signature, from the start of the file; anything else, or more than 512 MiB of RGBA, gives nothing.
std::optional<Image> decode_full_image(std::FILE* file);

}  // namespace glimbra::decode
