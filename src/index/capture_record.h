// The capture record: one capture file as a scan sees it, and its JSON form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "embedded/embedded_capture.h"
#include "index/capture_format.h"
#include "index/probe.h"
#include "platform/dir_listing.h"

namespace glimbra::index {

enum class CaptureKind : uint8_t { desktop, mobile, selected_area };

const char* capture_kind_text(CaptureKind kind);

struct Capture {
  std::string id;
  std::string path;      // lossy text
  std::string filename;  // lossy text
  CaptureFormat format = CaptureFormat::png;
  uint64_t file_size = 0;
  int64_t captured_at = 0;
  int64_t created_at = 0;
  int64_t modified_at = 0;
  std::optional<std::string> project_name;
  std::optional<uint32_t> pixel_width;
  std::optional<uint32_t> pixel_height;
  std::optional<uint32_t> page_count;
  bool is_offline = false;
  std::optional<embedded::EmbeddedCapture> embedded;
  std::optional<std::string> downloaded_from;
  std::optional<CaptureKind> inferred_kind;
  bool reprobe = false;  // the probe asked to be run again (not part of the record's JSON form)
  bool operator==(const Capture&) const = default;
};

// One capture file found by a scan pass, before its id and probe.
struct CaptureCandidate {
  std::string path;  // raw bytes
  platform::DirectoryEntry entry;
  std::optional<std::string> project_name;  // lossy text of the top-level folder
  CaptureFormat format = CaptureFormat::png;
};

Capture build_capture_record(const CaptureCandidate& candidate, std::string id, ProbeResult probe,
                             bool is_offline);

CaptureKind kind_from_size(uint32_t width, uint32_t height);

std::optional<CaptureKind> infer_capture_kind(CaptureFormat format, const std::optional<embedded::EmbeddedCapture>& embedded,
                                              std::optional<uint32_t> width, std::optional<uint32_t> height);

// The record with all sixteen keys in order, an absent value as null.
// The probe fields of a record, as the probe gave them.
ProbeResult probe_result_of(const Capture& capture);

Json capture_to_json(const Capture& capture);

// Writes the key "captures" with the records as an array into `object`.
void serialize_captures(Json& object, const std::vector<Capture>& captures);

}  // namespace glimbra::index
