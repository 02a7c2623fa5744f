// The side record of one capture and the look of one project: types, normalisation, JSON reading and writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace glimbra {

enum class CaptureKind { Desktop, Mobile, SelectedArea };

// The kind's JSON text: "desktop", "mobile" or "selectedArea".
const char* serialize_capture_kind(CaptureKind kind);
std::optional<CaptureKind> parse_capture_kind(const Json& value);

// Fields in the order of their keys wherever a record is written.
struct CaptureMetadata {
  bool isFavorite = false;
  std::vector<std::string> tags;
  std::string notes;
  std::string sourceURL;
  std::string viewport;
  std::optional<CaptureKind> kind;
  std::optional<std::int64_t> lastViewedAt;
  std::vector<std::string> appliedRuleIDs;
  std::string strandedCopy;

  bool operator==(const CaptureMetadata&) const = default;
};

bool is_empty_record(const CaptureMetadata& record);

// Tags trimmed of Unicode white space, empty ones dropped, and of tags equal after Unicode lower-casing
// only the first kept, with its own letters.
CaptureMetadata normalize_tags(CaptureMetadata record);

struct ProjectAppearance {
  std::string icon;
  std::string color;

  bool operator==(const ProjectAppearance&) const = default;
};

// An icon outside the icon set becomes "folder", a colour outside the colour set "teal" (exact match).
ProjectAppearance normalize_appearance_name(ProjectAppearance appearance);

// Reads a record from a command argument or a file entry: every key optional, unknown keys ignored,
// `kind` lenient; any other wrong value rejects the whole record with the JSON reader's message.
std::optional<CaptureMetadata> parse_capture_metadata(const Json& value, std::string& error);

// The record as an object with the keys of the file: kind, lastViewedAt, appliedRuleIDs and strandedCopy
// only when present or not empty.
Json serialize_capture_metadata(const CaptureMetadata& record);

// A look read from a file entry: an object holding "icon" and "color" as texts; other keys ignored.
std::optional<ProjectAppearance> parse_project_appearance(const Json& value);

Json serialize_project_appearance(const ProjectAppearance& appearance);

}  // namespace glimbra
