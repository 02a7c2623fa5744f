// The capture details a companion browser extension embeds in a capture file, and their JSON document.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace glimbra::embedded {

struct EmbeddedViewport {
  std::optional<std::string> preset;
  std::optional<std::string> label;
  uint32_t width = 1;
  uint32_t height = 1;
  bool operator==(const EmbeddedViewport&) const = default;
};

struct EmbeddedSelection {
  int64_t x = 0;
  int64_t y = 0;
  int64_t width = 0;
  int64_t height = 0;
  bool operator==(const EmbeddedSelection&) const = default;
};

struct EmbeddedCapture {
  uint32_t version = 1;
  std::optional<int64_t> captured_at;  // ms since 1970
  std::optional<std::string> page_url;
  std::optional<std::string> hostname;
  std::optional<EmbeddedViewport> viewport;
  std::optional<std::string> capture_type;
  std::optional<uint32_t> part;
  std::optional<uint32_t> total_parts;
  std::optional<EmbeddedSelection> selection;
  std::optional<std::string> extension_version;
  bool operator==(const EmbeddedCapture&) const = default;
};

// Checks a document ("schema": "glimbra-capture-metadata", a valid "version") and reads its usable fields;
// none when it is rejected. Nesting deeper than a few dozen levels rejects.
std::optional<EmbeddedCapture> parse_embedded_metadata(std::string_view bytes);

// An RFC 3339 timestamp with a required zone ("2024-05-01T10:20:30.5+02:00") in ms since 1970, or none.
std::optional<int64_t> parse_timestamp_millis(std::string_view text);

}  // namespace glimbra::embedded
