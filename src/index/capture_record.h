// The capture record: one capture file as a scan sees it, and its JSON form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "base/json.h"
#include "embedded/embedded_capture.h"
#include "index/capture_format.h"
#include "index/probe.h"
#include "index/shared_value.h"
#include "platform/dir_listing.h"

namespace glimbra::index {

enum class CaptureKind : uint8_t { desktop, mobile, selected_area };

const char* capture_kind_text(CaptureKind kind);

// Texts that many records hold alike (the project's name) or that most records lack (embedded details, download
// source) are shared values, so a record is one small block and its id and path texts.
struct Capture {
  std::string id;
  std::string path;              // lossy text
  Shared<std::string> raw_path;  // the path's bytes, only when they are not valid UTF-8 (path is then lossy)
  std::string filename;          // lossy text
  CaptureFormat format = CaptureFormat::png;
  uint64_t file_size = 0;
  int64_t captured_at = 0;
  int64_t created_at = 0;
  int64_t modified_at = 0;
  Shared<std::string> project_name;
  std::optional<uint32_t> pixel_width;
  std::optional<uint32_t> pixel_height;
  std::optional<uint32_t> page_count;
  bool is_offline = false;
  Shared<embedded::EmbeddedCapture> embedded;
  Shared<std::string> downloaded_from;
  std::optional<CaptureKind> inferred_kind;
  bool reprobe = false;  // the probe asked to be run again (not part of the record's JSON form)
  // The file as the listing saw it (not part of the JSON form either): which one holds the bytes, so names of one
  // file (hard links) are told apart from copies, and its status-change time, which a rewrite moves even when
  // the size and modification time are put back.
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t changed_ns = 0;
  // When a scan first listed the file as it is now, on the steady clock in nanoseconds (0: never listed). The
  // program's own observation of how long the file has stood still, whatever times the file itself carries.
  int64_t listed_since_ns = 0;
  bool operator==(const Capture&) const = default;
};

// The path's bytes, which every file operation uses.
inline const std::string& capture_path_bytes(const Capture& capture) {
  return capture.raw_path ? *capture.raw_path : capture.path;
}

// One capture file found by a scan pass, before its id and probe.
struct CaptureCandidate {
  std::string path;  // raw bytes
  platform::DirectoryEntry entry;
  Shared<std::string> project_name;  // lossy text of the top-level folder
  CaptureFormat format = CaptureFormat::png;
  int64_t listed_ns = 0;  // the steady clock, in nanoseconds, just after the folder's listing was read
};

Capture build_capture_record(const CaptureCandidate& candidate, std::string id, ProbeResult probe, bool is_offline);

// The record of a file whose probe fields are taken over from an earlier record of it (same size and
// modification time): they are shared, not copied.
Capture build_capture_record(const CaptureCandidate& candidate, std::string id, const Capture& probed, bool is_offline);

// Whether `record` is what build_capture_record would make of the candidate with `id` and the record's own probe
// fields: the file is listed as before, so the earlier record serves unchanged.
bool record_matches_listing(const Capture& record, const CaptureCandidate& candidate, bool is_offline);

// Whether the record's probe fields are what `probe` found.
bool record_holds_probe(const Capture& record, const ProbeResult& probe);

CaptureKind kind_from_size(uint32_t width, uint32_t height);

std::optional<CaptureKind> infer_capture_kind(CaptureFormat format, const embedded::EmbeddedCapture* embedded,
                                              std::optional<uint32_t> width, std::optional<uint32_t> height);

inline std::optional<CaptureKind> infer_capture_kind(CaptureFormat format,
                                                     const std::optional<embedded::EmbeddedCapture>& embedded,
                                                     std::optional<uint32_t> width, std::optional<uint32_t> height) {
  return infer_capture_kind(format, embedded ? &*embedded : nullptr, width, height);
}

// The record with all sixteen keys in order, an absent value as null.
Json capture_to_json(const Capture& capture);

// Appends the record's JSON form, exactly as capture_to_json(capture) would be written, without building the value.
void append_capture_json(std::string& out, const Capture& capture);

// How far ahead of the record being written its successors are fetched from memory: the records themselves, and
// then the texts they point to, which can be read only once the record has arrived.
inline constexpr std::ptrdiff_t kRecordsFetchedAhead = 16;
inline constexpr std::ptrdiff_t kTextsFetchedAhead = 8;

// Appends the records (any random-access range of Capture) as a JSON array. A library's records lie scattered over
// the heap in the order they were found, not in the order written, so writing them one by one waits on memory for
// each; asking for the next ones early lets those waits overlap.
template <typename Captures>
void append_captures_json(std::string& out, const Captures& captures) {
  out += '[';
  const auto records = std::ranges::begin(captures);
  const auto count = static_cast<std::ptrdiff_t>(std::ranges::size(captures));
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    if (i + kRecordsFetchedAhead < count) __builtin_prefetch(&records[i + kRecordsFetchedAhead]);
    if (i + kTextsFetchedAhead < count) {
      const Capture& next = records[i + kTextsFetchedAhead];
      __builtin_prefetch(next.path.data());
      __builtin_prefetch(next.filename.data());
    }
    if (i != 0) out += ',';
    append_capture_json(out, records[i]);
  }
  out += ']';
}

// Writes the key "captures" with the records (any range of Capture) as an array into `object`.
template <typename Captures>
void serialize_captures(Json& object, const Captures& captures) {
  Json list = Json::array();
  for (const Capture& c : captures) list.push_back(capture_to_json(c));
  object["captures"] = std::move(list);
}

}  // namespace glimbra::index
