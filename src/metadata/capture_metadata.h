// The side record of one capture and the look of one project: types, normalisation, JSON reading and writing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace glimbra {

enum class CaptureKind { Desktop, Mobile, SelectedArea };

// The kind's JSON text: "desktop", "mobile" or "selectedArea".
const char* serialize_capture_kind(CaptureKind kind);
std::optional<CaptureKind> parse_capture_kind(const Json& value);
std::optional<CaptureKind> capture_kind_from_text(std::string_view text);

// Where a capture's file lay when its record was last brought up to date: the folder of its library (the Glimbra
// folder or the Screenshots folder, as the program was given it) and the path below that folder ('/' between the
// names), both in the bytes the file system names them by, which need not be UTF-8. A file another program wrote
// anew at that path while this one was closed takes the record over at the next start; the folder keeps the records
// of one library from going to files of the same names in another.
struct CapturePlace {
  std::string folder;
  std::string path;

  bool operator==(const CapturePlace&) const = default;
};

// The place of `path` below the library folder `root`; none when it does not lie below it.
std::optional<CapturePlace> capture_place(std::string_view root, std::string_view path);

// A place's text that is not UTF-8 as the file holds it, under a key of its own ("libraryFolderBytes",
// "pathInLibraryBytes"), so it can never be read as the UTF-8 name it would read as: every byte that is not part of a
// UTF-8 character, and every '%', as '%' and two upper-case hexadecimal digits.
std::string escape_place_bytes(std::string_view bytes);

// The bytes of an escaped place text; none when a '%' is not followed by two hexadecimal digits.
std::optional<std::string> unescape_place_bytes(std::string_view text);

// The folder text of the places below `root`: the folder without a separator at its end.
std::string_view place_folder(std::string_view root);

// Fields in the order of their keys wherever a record is written. `place` is the program's own: only the file
// holds it, never a reply to the page.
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
  std::optional<CapturePlace> place;

  bool operator==(const CaptureMetadata&) const = default;
};

bool is_empty_record(const CaptureMetadata& record);

// Whether the record holds nothing but, perhaps, its place: nothing a user, a rule or a move left on it.
bool is_bare_record(const CaptureMetadata& record);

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

// The record as the page sees it: kind, lastViewedAt, appliedRuleIDs and strandedCopy only when present or not
// empty; never the place.
Json serialize_capture_metadata(const CaptureMetadata& record);

// The record as the file holds it: the page's form, then the place as "libraryFolder" and "pathInLibrary" (each
// as "libraryFolderBytes" or "pathInLibraryBytes", escaped, when its bytes are not UTF-8).
Json serialize_stored_capture_metadata(const CaptureMetadata& record);

// A look read from a file entry: an object holding "icon" and "color" as texts; other keys ignored.
std::optional<ProjectAppearance> parse_project_appearance(const Json& value);

Json serialize_project_appearance(const ProjectAppearance& appearance);

}  // namespace glimbra
