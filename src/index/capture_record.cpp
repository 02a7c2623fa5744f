/*
 * Builds capture records from a scan's listing and probe, then derives the capture time and kind
 * from them. It also checks whether an earlier record still fits a new listing or probe, so that
 * record can be kept. Records are written as JSON in two ways that must agree key for key and in
 * the same order: as a Json value, and appended straight to a string.
 */
#include "index/capture_record.h"

#include <algorithm>
#include <charconv>

#include "base/json_text.h"
#include "text/utf8.h"

namespace glimbra::index {

namespace {

// An absent optional becomes JSON null.
template <typename T>
Json or_null(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// An empty shared value becomes JSON null.
template <typename T>
Json or_null(const Shared<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Mobile is tested before desktop. For example, 390x844 is mobile by the first rule, 1000x1400 is
// mobile by the second (1400 >= 1300), 1920x1080 is desktop (1080 >= 864), and 800x600 matches
// none.
std::optional<CaptureKind> kind_from_size_without_fallback(double w, double h) {
  if (w <= 500 && h >= w) return CaptureKind::mobile;
  if (w <= 1100 && h >= w * 1.3) return CaptureKind::mobile;
  if (h >= w * 0.45 && w >= 1200) return CaptureKind::desktop;
  return std::nullopt;
}

// An absent viewport or selection becomes null as a whole, and the keys keep a fixed order.
Json embedded_to_json(const embedded::EmbeddedCapture& e) {
  Json viewport = nullptr;
  if (e.viewport) {
    viewport = Json::object();
    viewport["preset"] = or_null(e.viewport->preset);
    viewport["label"] = or_null(e.viewport->label);
    viewport["width"] = e.viewport->width;
    viewport["height"] = e.viewport->height;
  }
  Json selection = nullptr;
  if (e.selection) {
    selection = Json::object();
    selection["x"] = e.selection->x;
    selection["y"] = e.selection->y;
    selection["width"] = e.selection->width;
    selection["height"] = e.selection->height;
  }
  Json out = Json::object();
  out["version"] = e.version;
  out["capturedAt"] = or_null(e.captured_at);
  out["pageUrl"] = or_null(e.page_url);
  out["hostname"] = or_null(e.hostname);
  out["viewport"] = std::move(viewport);
  out["captureType"] = or_null(e.capture_type);
  out["part"] = or_null(e.part);
  out["totalParts"] = or_null(e.total_parts);
  out["selection"] = std::move(selection);
  out["extensionVersion"] = or_null(e.extension_version);
  return out;
}

// 24 chars hold any 64-bit integer with its sign. to_chars writes no terminator, so only the range
// up to `end` is appended.
template <typename Number>
void append_number(std::string& out, Number value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

template <typename Number>
void append_number_or_null(std::string& out, const std::optional<Number>& value) {
  if (value) {
    append_number(out, *value);
  } else {
    out += "null";
  }
}

void append_string_or_null(std::string& out, const Shared<std::string>& value) {
  if (value) {
    append_json_string(out, *value);
  } else {
    out += "null";
  }
}

}  // namespace

const char* capture_kind_text(CaptureKind kind) {
  switch (kind) {
    case CaptureKind::desktop:
      return "desktop";
    case CaptureKind::mobile:
      return "mobile";
    case CaptureKind::selected_area:
      return "selectedArea";
  }
  // Reached only by a value outside the enum.
  return "desktop";
}

CaptureKind kind_from_size(uint32_t width, uint32_t height) {
  return kind_from_size_without_fallback(width, height).value_or(CaptureKind::selected_area);
}

std::optional<CaptureKind> infer_capture_kind(CaptureFormat format, const embedded::EmbeddedCapture* embedded,
                                              std::optional<uint32_t> width, std::optional<uint32_t> height) {
  // A PDF never gets a kind. A zero width or height counts as no size at all.
  if (format == CaptureFormat::pdf) return std::nullopt;
  const bool has_size = width && height && *width != 0 && *height != 0;
  // With no embedded details, the pixel size decides, and a size that matches no rule falls back
  // to selected_area.
  if (!embedded) return has_size ? std::optional(kind_from_size(*width, *height)) : std::nullopt;
  // The embedded details win in this order: a selected-area type, then the viewport's size.
  if (embedded->capture_type == "selected-area") return CaptureKind::selected_area;
  if (embedded->viewport) return kind_from_size(embedded->viewport->width, embedded->viewport->height);
  // With embedded details but no viewport, the pixel size is used without the fallback, so an
  // unmatched size gives no kind.
  if (has_size) return kind_from_size_without_fallback(*width, *height);
  return std::nullopt;
}

namespace {

// The fields that come from the listing; captured_at and inferred_kind wait for the probe fields.
Capture listed_record(const CaptureCandidate& candidate, std::string id, bool is_offline) {
  const platform::DirectoryEntry& e = candidate.entry;
  Capture c;
  c.id = std::move(id);
  // The lossy text of the raw bytes, as path_to_string_lossy gives it, without building a std::filesystem::path.
  c.path = utf8::make_valid(candidate.path);
  // raw_path is kept only when the bytes were not valid UTF-8, so for most records the bytes live
  // once, in path.
  if (c.path != candidate.path) c.raw_path = candidate.path;
  c.filename = utf8::make_valid(e.name);
  c.format = candidate.format;
  // A negative listed size is stored as 0.
  c.file_size = static_cast<uint64_t>(std::max<int64_t>(e.size, 0));
  c.modified_at = e.modified_at;
  // A creation time below 1 (missing) is replaced by the modification time.
  c.created_at = e.created_at >= 1 ? e.created_at : e.modified_at;
  c.project_name = candidate.project_name;
  c.is_offline = is_offline;
  c.device = e.device;
  c.inode = e.inode;
  c.changed_ns = e.changed_ns;
  // Stays 0 for a candidate never stamped; seen_at_start then counts from its own start instead.
  c.listed_since_ns = candidate.listed_ns;
  return c;
}

void derive_fields(Capture& c) {
  // The embedded capture time if present, else the earlier of the modification and creation times.
  c.captured_at =
      c.embedded && c.embedded->captured_at ? *c.embedded->captured_at : std::min(c.modified_at, c.created_at);
  c.inferred_kind = infer_capture_kind(c.format, c.embedded ? &*c.embedded : nullptr, c.pixel_width, c.pixel_height);
}

// The lossy text of `raw` equals `text`, without making a copy when `raw` is valid already.
bool lossy_equals(const std::string& raw, const std::string& text) {
  return utf8::is_valid(raw) ? raw == text : utf8::make_valid(raw) == text;
}

}  // namespace

Capture build_capture_record(const CaptureCandidate& candidate, std::string id, ProbeResult probe, bool is_offline) {
  Capture c = listed_record(candidate, std::move(id), is_offline);
  c.pixel_width = probe.pixel_width;
  c.pixel_height = probe.pixel_height;
  c.page_count = probe.page_count;
  c.embedded = std::move(probe.embedded);
  c.downloaded_from = std::move(probe.downloaded_from);
  // A probe that asks for a retry marks the record, so record_matches_listing refuses to reuse it
  // on the next scan.
  c.reprobe = probe.retry;
  derive_fields(c);
  return c;
}

// reprobe is not taken over and stays false from listed_record.
Capture build_capture_record(const CaptureCandidate& candidate, std::string id, const Capture& probed,
                             bool is_offline) {
  Capture c = listed_record(candidate, std::move(id), is_offline);
  c.pixel_width = probed.pixel_width;
  c.pixel_height = probed.pixel_height;
  c.page_count = probed.page_count;
  c.embedded = probed.embedded;
  c.downloaded_from = probed.downloaded_from;
  derive_fields(c);
  return c;
}

bool record_matches_listing(const Capture& r, const CaptureCandidate& candidate, bool is_offline) {
  const platform::DirectoryEntry& e = candidate.entry;
  const int64_t created_at = e.created_at >= 1 ? e.created_at : e.modified_at;
  // The path ends with the name after a "/", so equal paths mean equal file names.
  return !r.reprobe && r.is_offline == is_offline && r.format == candidate.format &&
         r.file_size == static_cast<uint64_t>(std::max<int64_t>(e.size, 0)) && r.modified_at == e.modified_at &&
         r.created_at == created_at && r.device == e.device && r.inode == e.inode && r.changed_ns == e.changed_ns &&
         r.project_name == candidate.project_name && capture_path_bytes(r) == candidate.path &&
         lossy_equals(e.name, r.filename);
}

bool record_holds_probe(const Capture& r, const ProbeResult& probe) {
  return r.reprobe == probe.retry && r.pixel_width == probe.pixel_width && r.pixel_height == probe.pixel_height &&
         r.page_count == probe.page_count && r.embedded == probe.embedded && r.downloaded_from == probe.downloaded_from;
}

// Leaves out raw_path, reprobe, device, inode, changed_ns and listed_since_ns. The keys are in the
// same order as in append_capture_json.
Json capture_to_json(const Capture& c) {
  Json out = Json::object();
  out["id"] = c.id;
  out["path"] = c.path;
  out["filename"] = c.filename;
  out["format"] = capture_format_text(c.format);
  out["fileSize"] = c.file_size;
  out["capturedAt"] = c.captured_at;
  out["createdAt"] = c.created_at;
  out["modifiedAt"] = c.modified_at;
  out["projectName"] = or_null(c.project_name);
  out["pixelWidth"] = or_null(c.pixel_width);
  out["pixelHeight"] = or_null(c.pixel_height);
  out["pageCount"] = or_null(c.page_count);
  out["isOffline"] = c.is_offline;
  out["embedded"] = c.embedded ? embedded_to_json(*c.embedded) : Json(nullptr);
  out["downloadedFrom"] = or_null(c.downloaded_from);
  out["inferredKind"] = c.inferred_kind ? Json(capture_kind_text(*c.inferred_kind)) : Json(nullptr);
  return out;
}

// Any change to the keys in capture_to_json must be made here too, at the same place.
void append_capture_json(std::string& out, const Capture& c) {
  out += R"({"id":)";
  append_json_string(out, c.id);
  out += R"(,"path":)";
  append_json_string(out, c.path);
  out += R"(,"filename":)";
  append_json_string(out, c.filename);
  out += R"(,"format":)";
  append_json_string(out, capture_format_text(c.format));
  out += R"(,"fileSize":)";
  append_number(out, c.file_size);
  out += R"(,"capturedAt":)";
  append_number(out, c.captured_at);
  out += R"(,"createdAt":)";
  append_number(out, c.created_at);
  out += R"(,"modifiedAt":)";
  append_number(out, c.modified_at);
  out += R"(,"projectName":)";
  append_string_or_null(out, c.project_name);
  out += R"(,"pixelWidth":)";
  append_number_or_null(out, c.pixel_width);
  out += R"(,"pixelHeight":)";
  append_number_or_null(out, c.pixel_height);
  out += R"(,"pageCount":)";
  append_number_or_null(out, c.page_count);
  out += c.is_offline ? R"(,"isOffline":true)" : R"(,"isOffline":false)";
  out += R"(,"embedded":)";
  if (c.embedded) {
    // The rarely present embedded details go through a Json value rather than being written field
    // by field.
    append_json_text(out, embedded_to_json(*c.embedded));
  } else {
    out += "null";
  }
  out += R"(,"downloadedFrom":)";
  append_string_or_null(out, c.downloaded_from);
  out += R"(,"inferredKind":)";
  if (c.inferred_kind) {
    append_json_string(out, capture_kind_text(*c.inferred_kind));
  } else {
    out += "null";
  }
  out += '}';
}

}  // namespace glimbra::index
