// The capture formats and the test that tells a capture file by its extension.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace glimbra::index {

enum class CaptureFormat : uint8_t { png, jpeg, pdf };

const char* capture_format_text(CaptureFormat format);

// The format of a file name's extension (the text after its last "."; ASCII case ignored); none for any
// other file, for a name without extension and for names like ".png".
std::optional<CaptureFormat> capture_format_of(std::string_view file_name);

}  // namespace glimbra::index
