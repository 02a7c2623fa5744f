// The marker-segment walk of a JPEG file, shared by the size probe and the embedded-details search.
#pragma once

#include <cstdint>
#include <functional>

#include "embedded/byte_source.h"

namespace glimbra::embedded {

// Walks the segments from byte 2 up to the start of the scan data (or the end of the image), calling
// `visit(marker, payload_offset, payload_size)` for each segment that has a length. A visit that returns true ends
// the walk. Returns true when a visit ended it, false when the walk ran out (damaged data included).
bool walk_jpeg_segments(ByteSource& source, const std::function<bool(uint8_t, uint64_t, uint32_t)>& visit);

}  // namespace glimbra::embedded
