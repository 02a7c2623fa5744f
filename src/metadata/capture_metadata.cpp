/*
 * Reads and writes the JSON form of a capture's metadata record and of a project's appearance, and
 * tidies what it reads. Parsing goes key by key over an object and ignores keys it does not know.
 * It stops at the first field of the wrong type and leaves a message in `error`. Writing appends
 * fields in a fixed order straight into the ordered object. A record's place is stored as text
 * when it is valid UTF-8, and otherwise percent-escaped under a separate key that
 * unescape_place_bytes turns back into bytes.
 */
#include "metadata/capture_metadata.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "ipc/args.h"
#include "text/text_trim.h"
#include "text/unicode_case.h"
#include "text/utf8.h"

namespace glimbra {

namespace {

// Only these names are kept as a project's icon; any other becomes "folder" in
// normalize_appearance_name.
constexpr std::array<std::string_view, 19> kIcons = {
    "code",      "star",      "book",       "house",       "globe",         "image",    "heart",
    "music",     "folder",    "camera",     "rocket",      "palette",       "bookmark", "briefcase",
    "lightbulb", "buildings", "storefront", "shoppingBag", "gameController"};

// Colors work the same way, with "teal" as the fallback.
constexpr std::array<std::string_view, 8> kColors = {"teal",  "blue",   "pink",   "grey",
                                                     "green", "purple", "orange", "yellow"};

template <std::size_t N>
bool is_one_of(const std::array<std::string_view, N>& names, const std::string& text) {
  for (std::string_view name : names) {
    if (name == text) return true;
  }
  return false;
}

// This name appears in the type-mismatch message when the value is not an object.
constexpr const char* kRecordName = "struct CaptureMetadata";

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Matches space, tab, line feed, vertical tab, form feed and carriage return.
bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The tag without Unicode white space at its ends; a tag that begins and ends with visible ASCII is
// returned as it is without decoding it.
std::string_view trim_tag(std::string_view tag) {
  if (tag.empty()) return tag;
  const auto front = static_cast<unsigned char>(tag.front());
  const auto back = static_cast<unsigned char>(tag.back());
  // Only the two end bytes are examined. "a b" comes back as it is, while " a" or a tag ending in
  // a non-ASCII byte goes through trim_white_space.
  if (front < 0x80 && back < 0x80 && !is_ascii_white_space(tag.front()) && !is_ascii_white_space(tag.back())) {
    return tag;
  }
  return trim_white_space(tag);
}

// The text two tags are compared by: their Unicode lower case, which for ASCII is the ASCII lower case.
std::string fold_tag(std::string_view tag) {
  // Non-ASCII text goes through the Unicode lower-casing. Pure ASCII only maps A to Z, so "Ab" and
  // "aB" both give "ab".
  if (!is_ascii(tag)) return unicode::to_lower_words(tag);
  std::string folded(tag);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

bool read_bool(const Json& value, bool& out, std::string& error) {
  if (!value.is_boolean()) {
    error = json_type_mismatch(value, "a boolean");
    return false;
  }
  out = value.get<bool>();
  return true;
}

bool read_text(const Json& value, std::string& out, std::string& error) {
  if (!value.is_string()) {
    error = json_type_mismatch(value, "a string");
    return false;
  }
  out = value.get<std::string>();
  return true;
}

bool read_texts(const Json& value, std::vector<std::string>& out, std::string& error) {
  if (!value.is_array()) {
    error = json_type_mismatch(value, "a sequence");
    return false;
  }
  // On a non-string element the read stops with the elements before it already in `out`, and
  // parse_capture_metadata then returns none.
  out.clear();
  out.reserve(value.size());
  for (const Json& element : value) {
    if (!element.is_string()) {
      error = json_type_mismatch(element, "a string");
      return false;
    }
    out.push_back(element.get<std::string>());
  }
  return true;
}

// null gives none; an integer within the signed 64-bit range gives it; anything else is refused.
bool read_optional_millis(const Json& value, std::optional<std::int64_t>& out, std::string& error) {
  if (value.is_null()) {
    out.reset();
    return true;
  }
  // Unsigned is tested first, so a value above the signed maximum, such as 9223372036854775808, is
  // refused with a range message instead of being converted. Floats, strings and other types fall
  // through to the mismatch at the end.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      error = "invalid value: integer `" + value.dump() + "`, expected i64";
      return false;
    }
    out = static_cast<std::int64_t>(number);
    return true;
  }
  if (value.is_number_integer()) {
    out = value.get<std::int64_t>();
    return true;
  }
  error = json_type_mismatch(value, "i64");
  return false;
}

}  // namespace

const char* serialize_capture_kind(CaptureKind kind) {
  switch (kind) {
    case CaptureKind::Desktop:
      return "desktop";
    case CaptureKind::Mobile:
      return "mobile";
    case CaptureKind::SelectedArea:
      return "selectedArea";
  }
  // Reached only for a value outside the three named kinds, which is written as "desktop".
  return "desktop";
}

std::optional<CaptureKind> parse_capture_kind(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  // A non-string or unknown text gives none, and parse_capture_metadata stores that without an
  // error.
  return capture_kind_from_text(value.get_ref<const std::string&>());
}

std::optional<CaptureKind> capture_kind_from_text(std::string_view text) {
  if (text == "desktop") return CaptureKind::Desktop;
  if (text == "mobile") return CaptureKind::Mobile;
  if (text == "selectedArea") return CaptureKind::SelectedArea;
  return std::nullopt;
}

// A record equal to a default one in every field, place included.
bool is_empty_record(const CaptureMetadata& record) { return record == CaptureMetadata{}; }

bool is_bare_record(const CaptureMetadata& record) {
  // Only the place is copied into a default record, so a record holding just a place and nothing
  // else counts as bare.
  CaptureMetadata bare;
  bare.place = record.place;
  return record == bare;
}

// Trailing slashes are removed but a lone "/" stays: "/a/b//" gives "/a/b", and "/" gives "/".
std::string_view place_folder(std::string_view root) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  return root;
}

std::optional<CapturePlace> capture_place(std::string_view root, std::string_view path) {
  root = place_folder(root);
  if (root.empty() || !path.starts_with(root)) return std::nullopt;
  std::string_view below = path.substr(root.size());
  // For a root other than "/", the path must continue with a slash. With root "/a", "/ab/x" gives
  // none, while "/a/x" gives folder "/a" and path "x". With root "/", "/x" gives path "x".
  if (root.back() != '/') {
    if (!below.starts_with('/')) return std::nullopt;
    below.remove_prefix(1);
  }
  // The root itself is not a place.
  if (below.empty()) return std::nullopt;
  return CapturePlace{std::string(root), std::string(below)};
}

std::string escape_place_bytes(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(bytes.size() + 8);
  const auto escape = [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    escaped += '%';
    escaped += kDigits[byte >> 4];
    escaped += kDigits[byte & 0xF];
  };
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t start = pos;
    const char32_t c = utf8::decode_next(bytes, pos);
    const std::string_view read = bytes.substr(start, pos - start);
    // Two things are escaped: '%' itself, so unescaping stays exact, and every byte of a sequence
    // that did not decode as UTF-8. A real replacement character already in the text is kept.
    // Example: byte 0xFF gives "%FF" and '%' gives "%25", always with upper-case hex.
    if (c == '%' || (c == utf8::kReplacement && read != "\xEF\xBF\xBD")) {
      for (const char byte : read) escape(byte);
    } else {
      escaped += read;
    }
  }
  return escaped;
}

std::optional<std::string> unescape_place_bytes(std::string_view text) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] != '%') {
      bytes += text[pos];
      continue;
    }
    // A '%' needs two more characters after it, so "%4" at the end or a non-hex digit gives none.
    // Lower- and upper-case hex both read, so "%ff" and "%FF" give the same byte.
    if (pos + 2 >= text.size()) return std::nullopt;
    const int high = digit(text[pos + 1]), low = digit(text[pos + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
    pos += 2;
  }
  return bytes;
}

CaptureMetadata normalize_tags(CaptureMetadata record) {
  // Runs for every record of the file at start-up, so the common case (a few short ASCII tags that are
  // already normal) costs no set and no Unicode decoding.
  std::vector<std::string>& tags = record.tags;
  // With more than eight tags the fold keys go into a hash set; with eight or fewer, a linear
  // search over a small vector is used.
  const bool many = tags.size() > 8;
  std::unordered_set<std::string> seen;
  std::vector<std::string> folded;
  if (!many) folded.reserve(tags.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < tags.size(); ++i) {
    const std::string_view trimmed = trim_tag(tags[i]);
    if (trimmed.empty()) continue;
    // A lone tag has nothing to clash with, so it is never folded.
    if (tags.size() > 1) {
      std::string key = fold_tag(trimmed);
      if (many) {
        if (!seen.insert(std::move(key)).second) continue;
      } else {
        if (std::find(folded.begin(), folded.end(), key) != folded.end()) continue;
        folded.push_back(std::move(key));
      }
    }
    // Tags are compacted in place. `kept` counts the survivors, and each is written at that index:
    // a trimmed copy when its ends changed, or a move otherwise. Example: [" Foo ", "foo", "",
    // "Bar"] becomes ["Foo", "Bar"], with the first spelling winning.
    if (trimmed.size() != tags[i].size()) {
      tags[kept] = std::string(trimmed);
    } else if (kept != i) {
      tags[kept] = std::move(tags[i]);
    }
    ++kept;
  }
  tags.resize(kept);
  return record;
}

ProjectAppearance normalize_appearance_name(ProjectAppearance appearance) {
  if (!is_one_of(kIcons, appearance.icon)) appearance.icon = "folder";
  if (!is_one_of(kColors, appearance.color)) appearance.color = "teal";
  return appearance;
}

std::optional<CaptureMetadata> parse_capture_metadata(const Json& value, std::string& error) {
  if (!value.is_object()) {
    error = json_type_mismatch(value, kRecordName);
    return std::nullopt;
  }
  CaptureMetadata record;
  // Missing keys keep their default. Unknown keys are skipped, including the place keys that
  // serialize_stored_capture_metadata writes.
  for (const auto& [key, field] : value.items()) {
    bool read = true;
    if (key == "isFavorite") {
      read = read_bool(field, record.isFavorite, error);
    } else if (key == "tags") {
      read = read_texts(field, record.tags, error);
    } else if (key == "notes") {
      read = read_text(field, record.notes, error);
    } else if (key == "sourceURL") {
      read = read_text(field, record.sourceURL, error);
    } else if (key == "viewport") {
      read = read_text(field, record.viewport, error);
    } else if (key == "kind") {
      // An unknown kind does not fail the record; it leaves `kind` empty.
      record.kind = parse_capture_kind(field);
    } else if (key == "lastViewedAt") {
      read = read_optional_millis(field, record.lastViewedAt, error);
    } else if (key == "appliedRuleIDs") {
      read = read_texts(field, record.appliedRuleIDs, error);
    } else if (key == "strandedCopy") {
      read = read_text(field, record.strandedCopy, error);
    }
    if (!read) return std::nullopt;
  }
  return record;
}

Json serialize_capture_metadata(const CaptureMetadata& record) {
  // Appended in key order without the ordered object's key search: 100,000 records are written at a time.
  Json out = Json::object();
  auto& fields = out.get_ref<Json::object_t&>();
  // This reserves room for the nine fields below plus the two place fields the stored form
  // appends.
  fields.reserve(11);
  // The first five fields are always written, even when empty; the rest are written only when set.
  fields.Container::emplace_back("isFavorite", record.isFavorite);
  fields.Container::emplace_back("tags", record.tags);
  fields.Container::emplace_back("notes", record.notes);
  fields.Container::emplace_back("sourceURL", record.sourceURL);
  fields.Container::emplace_back("viewport", record.viewport);
  if (record.kind) fields.Container::emplace_back("kind", serialize_capture_kind(*record.kind));
  if (record.lastViewedAt) fields.Container::emplace_back("lastViewedAt", *record.lastViewedAt);
  if (!record.appliedRuleIDs.empty()) fields.Container::emplace_back("appliedRuleIDs", record.appliedRuleIDs);
  if (!record.strandedCopy.empty()) fields.Container::emplace_back("strandedCopy", record.strandedCopy);
  return out;
}

Json serialize_stored_capture_metadata(const CaptureMetadata& record) {
  Json out = serialize_capture_metadata(record);
  if (record.place) {
    auto& fields = out.get_ref<Json::object_t&>();
    const auto add = [&](const char* key, const char* escaped_key, const std::string& text) {
      // Valid UTF-8 is written as it is under "libraryFolder" or "pathInLibrary". Anything else
      // goes escaped under the key ending in "Bytes", which unescape_place_bytes reads back.
      if (utf8::is_valid(text)) {
        fields.Container::emplace_back(key, text);
      } else {
        fields.Container::emplace_back(escaped_key, escape_place_bytes(text));
      }
    };
    add("libraryFolder", "libraryFolderBytes", record.place->folder);
    add("pathInLibrary", "pathInLibraryBytes", record.place->path);
  }
  return out;
}

std::optional<ProjectAppearance> parse_project_appearance(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto icon = value.find("icon");
  const auto color = value.find("color");
  // Both keys must be strings. Their values are not checked against the known names here;
  // normalize_appearance_name does that.
  if (icon == value.end() || color == value.end() || !icon->is_string() || !color->is_string()) {
    return std::nullopt;
  }
  return ProjectAppearance{icon->get<std::string>(), color->get<std::string>()};
}

Json serialize_project_appearance(const ProjectAppearance& appearance) {
  Json out = Json::object();
  out["icon"] = appearance.icon;
  out["color"] = appearance.color;
  return out;
}

}  // namespace glimbra
