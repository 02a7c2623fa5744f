// The whole-image decoder: the format told by the file's content, the image turned by its EXIF orientation.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>

#include "decode/decode_budget.h"
#include "decode/image.h"

namespace glimbra::decode {

// What a file holds by its first bytes, whatever its name says.
enum class FileSignature { png, jpeg, pdf, other };

// Reads the signature at the start of the file and puts the file back at its start (other on a failure).
FileSignature file_signature(std::FILE* file);

// PNG or JPEG by signature, from the start of the file; anything else, or more than 512 MiB of RGBA, gives nothing.
// The memory it takes is held from `grant`; an image whose whole decode alone would pass the budget is decoded
// reduced to about twice `target_width` (upright), as far as the thumbnail of crop ratio `ratio` needs its rows.
std::optional<Image> decode_full_image(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant);

}  // namespace glimbra::decode
