// Finding the embedded capture document inside PNG and JPEG files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "embedded/byte_source.h"
#include "embedded/embedded_capture.h"

namespace glimbra::embedded {

// Decides PNG or JPEG by the first bytes (never by the name) and walks the container; none when the file
// carries no valid document.
std::optional<EmbeddedCapture> read_embedded_capture(ByteSource& source);

// The PNG walk from byte 8: the first tEXt, zTXt or iTXt chunk "glimbra.metadata" before IDAT that parses.
std::optional<EmbeddedCapture> find_png_metadata(ByteSource& source);

// The JPEG walk from byte 2: the EXIF UserComment of an APP1 "Exif" segment, or the {...} text inside it.
std::optional<EmbeddedCapture> find_jpeg_metadata(ByteSource& source);

// One APP1 payload (starting with "Exif\0\0"): the user comment, else the {...} fallback.
std::optional<EmbeddedCapture> embedded_from_exif_payload(std::string_view payload);

// zlib inflation that fails when the output would pass `limit` bytes or the stream is damaged or cut short.
std::optional<std::string> inflate_limited(std::string_view compressed, size_t limit);

}  // namespace glimbra::embedded
