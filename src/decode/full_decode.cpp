/*
 * Picks a decoder by the file's leading bytes rather than its name. file_signature reads up to
 * eight bytes and rewinds. decode_full_image then hands the rewound file to the PNG or JPEG full
 * decoder; a PDF gets nothing here.
 */
#include "decode/full_decode.h"

#include <cstring>

#include "decode/jpeg_decode.h"
#include "decode/png_decode.h"

namespace glimbra::decode {

// A short file can still match a shorter signature: three bytes suffice for JPEG and five for PDF.
// Rewinding leaves the file at its start for the decoder.
FileSignature file_signature(std::FILE* file) {
  unsigned char head[8] = {};
  if (std::fseek(file, 0, SEEK_SET) != 0) return FileSignature::other;
  const size_t got = std::fread(head, 1, sizeof head, file);
  if (std::fseek(file, 0, SEEK_SET) != 0) return FileSignature::other;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (got == 8 && std::memcmp(head, kPng, 8) == 0) return FileSignature::png;
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return FileSignature::jpeg;
  if (got >= 5 && std::memcmp(head, "%PDF-", 5) == 0) return FileSignature::pdf;
  return FileSignature::other;
}

std::optional<Image> decode_full_image(std::FILE* file, uint32_t target_width, double ratio, DecodeGrant& grant) {
  switch (file_signature(file)) {
    case FileSignature::png:
      return decode_png_full(file, target_width, ratio, grant);
    case FileSignature::jpeg:
      return decode_jpeg_full(file, target_width, ratio, grant);
    default:
      return std::nullopt;
  }
}

}  // namespace glimbra::decode
