// Reading what a capture file's listing cannot tell: pixel size, PDF pages, embedded details, download source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "embedded/embedded_capture.h"
#include "index/capture_format.h"

namespace glimbra::index {

struct ProbeResult {
  std::optional<embedded::EmbeddedCapture> embedded;
  std::optional<std::string> downloaded_from;
  std::optional<uint32_t> pixel_width;  // present together with pixel_height
  std::optional<uint32_t> pixel_height;
  std::optional<uint32_t> page_count;  // PDF files only
  bool retry = false;  // part of the file could not be read now (no PDF helper free): probe it again next time
  bool operator==(const ProbeResult&) const = default;
};

// Never fails: whatever cannot be read stays empty. Images are measured from their headers; the file is opened
// once and read through a small window, never whole.
ProbeResult probe_capture_file(const std::string& path, CaptureFormat format);

// The probes of several PDF files, in the same order: one PDF helper reads them back to back.
std::vector<ProbeResult> probe_pdf_files(const std::vector<std::string>& paths);

}  // namespace glimbra::index
