// The whole-image decoder: the format told by the file's content, the image turned by its EXIF orientation.
#pragma once

#include <cstdio>
#include <optional>

#include "decode/image.h"

namespace glimbra::decode {

// What a file holds by its first bytes, whatever its name says.
enum class FileSignature { png, jpeg, pdf, other };

// Reads the signature at the start of the file and puts the file back at its start (other on a failure).
FileSignature file_signature(std::FILE* file);

// PNG or JPEG by signature, from the start of the file; anything else, or more than 512 MiB of RGBA, gives nothing.
std::optional<Image> decode_full_image(std::FILE* file);

}  // namespace glimbra::decode
