// Reads library-metadata.json event by event straight into the maps. A file of 100,000 records would
// otherwise be built as a JSON document first and then copied record by record, which costs several
// times the parse itself. The rules are those of the document reader: the whole text must be UTF-8 JSON
// nesting at most 127 levels with nothing after it, a repeated key counts with its last value, and an
// entry that does not read is left out. A repeated key whose earlier value held something the reader
// keeps counts as left out too, so the file is copied before a save drops that value for good.
#include <cstdint>
#include <limits>
#include <vector>

#include "metadata/metadata_file.h"

namespace glimbra {

namespace {

constexpr std::size_t kMaxDepth = 127;

// What the value at one level of nesting is to the reader.
enum class Frame : std::uint8_t {
  Top,       // the file's object
  Captures,  // the "captures" object: capture id to record
  Record,    // one capture record
  Texts,     // the "tags" or "appliedRuleIDs" list of the record
  Projects,  // the "projects" object: project id to look
  Look,      // one project look
  Skip,      // anything else: read, checked, not kept
};

enum class Field : std::uint8_t {
  Other,
  IsFavorite,
  Tags,
  Notes,
  SourceUrl,
  Viewport,
  Kind,
  LastViewedAt,
  AppliedRuleIds,
  StrandedCopy,
  LibraryFolder,
  PathInLibrary,
  LibraryFolderBytes,
  PathInLibraryBytes,
  Icon,
  Color,
};

Field record_field(const std::string& key) {
  switch (key.size()) {
    case 4:
      if (key == "tags") return Field::Tags;
      if (key == "kind") return Field::Kind;
      break;
    case 5:
      if (key == "notes") return Field::Notes;
      break;
    case 8:
      if (key == "viewport") return Field::Viewport;
      break;
    case 9:
      if (key == "sourceURL") return Field::SourceUrl;
      break;
    case 10:
      if (key == "isFavorite") return Field::IsFavorite;
      break;
    case 12:
      if (key == "lastViewedAt") return Field::LastViewedAt;
      if (key == "strandedCopy") return Field::StrandedCopy;
      break;
    case 13:
      if (key == "libraryFolder") return Field::LibraryFolder;
      if (key == "pathInLibrary") return Field::PathInLibrary;
      break;
    case 14:
      if (key == "appliedRuleIDs") return Field::AppliedRuleIds;
      break;
    case 18:
      if (key == "libraryFolderBytes") return Field::LibraryFolderBytes;
      if (key == "pathInLibraryBytes") return Field::PathInLibraryBytes;
      break;
    default:
      break;
  }
  return Field::Other;
}

// The keys of a record's place: its folder and its path below it, each as UTF-8 text or escaped bytes.
bool is_place_field(Field field) {
  return field == Field::LibraryFolder || field == Field::PathInLibrary || field == Field::LibraryFolderBytes ||
         field == Field::PathInLibraryBytes;
}

class MetadataReader : public JsonSaxTypes {
 public:
  explicit MetadataReader(std::size_t text_size) : expected_records_(text_size / 128) {}

  bool null() { return scalar(Scalar::Null); }
  bool boolean(bool value) {
    if (in(Frame::Record) && field_ == Field::IsFavorite) {
      record_.isFavorite = value;
      return valid(true);
    }
    return scalar(Scalar::Other);
  }
  bool number_integer(number_integer_t value) {
    if (in(Frame::Record) && field_ == Field::LastViewedAt) {
      record_.lastViewedAt = value;
      return valid(true);
    }
    return scalar(Scalar::Other);
  }
  bool number_unsigned(number_unsigned_t value) {
    if (in(Frame::Record) && field_ == Field::LastViewedAt) {
      const bool fits = value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
      if (fits) record_.lastViewedAt = static_cast<std::int64_t>(value);
      return valid(fits);
    }
    return scalar(Scalar::Other);
  }
  bool number_float(number_float_t, const string_t&) { return scalar(Scalar::Other); }
  bool binary(binary_t&) { return false; }

  bool string(string_t& value) {
    if (in(Frame::Texts)) {
      texts_->push_back(std::move(value));
      return true;
    }
    if (in(Frame::Record)) {
      switch (field_) {
        case Field::Notes:
          return assign(record_.notes, value);
        case Field::SourceUrl:
          return assign(record_.sourceURL, value);
        case Field::Viewport:
          return assign(record_.viewport, value);
        case Field::StrandedCopy:
          return assign(record_.strandedCopy, value);
        case Field::Kind:
          record_.kind = capture_kind_from_text(value);
          return true;
        case Field::LibraryFolder:
          place_folder_ = std::move(value);
          return true;
        case Field::PathInLibrary:
          place_path_ = std::move(value);
          return true;
        case Field::LibraryFolderBytes:
          place_folder_ = unescape_place_bytes(value).value_or(std::string());
          return true;
        case Field::PathInLibraryBytes:
          place_path_ = unescape_place_bytes(value).value_or(std::string());
          return true;
        default:
          break;
      }
    }
    if (in(Frame::Look) && field_ == Field::Icon) return assign(look_.icon, value);
    if (in(Frame::Look) && field_ == Field::Color) return assign(look_.color, value);
    return scalar(Scalar::Other);
  }

  bool start_object(std::size_t) {
    note_projects_list_item();
    if (frames_.size() >= kMaxDepth) return false;
    if (frames_.empty()) return push(Frame::Top);
    switch (frames_.back()) {
      case Frame::Top:
        if (top_key_ == TopKey::Captures) {
          maps_.captures.clear();
          maps_.captures.reserve(expected_records_);
          captures_usable_ = true;
          return push(Frame::Captures);
        }
        if (top_key_ == TopKey::Projects) {
          maps_.projects.clear();
          return push(Frame::Projects);
        }
        break;
      case Frame::Captures:
        record_ = CaptureMetadata{};
        place_folder_.clear();
        place_path_.clear();
        invalid_fields_ = 0;
        seen_fields_ = 0;
        return push(Frame::Record);
      case Frame::Projects:
        look_ = ProjectAppearance{};
        invalid_fields_ = 0;
        return push(Frame::Look);
      default:
        container_value();
        break;
    }
    return push(Frame::Skip);
  }

  bool start_array(std::size_t) {
    note_projects_list_item();
    if (frames_.size() >= kMaxDepth) return false;
    if (in(Frame::Top) && top_key_ == TopKey::Projects) {
      maps_.projects.clear();
      projects_list_depth_ = frames_.size() + 1;
      return push(Frame::Skip);
    }
    if (in(Frame::Record) && (field_ == Field::Tags || field_ == Field::AppliedRuleIds)) {
      texts_ = field_ == Field::Tags ? &record_.tags : &record_.appliedRuleIDs;
      texts_->clear();
      valid(true);
      return push(Frame::Texts);
    }
    container_value();
    return push(Frame::Skip);
  }

  bool end_object() {
    const Frame closed = frames_.back();
    frames_.pop_back();
    if (closed == Frame::Record) {
      // A place is both its texts; either alone tells nothing.
      if (!place_folder_.empty() && !place_path_.empty()) {
        record_.place = CapturePlace{std::move(place_folder_), std::move(place_path_)};
      }
      if (invalid_fields_ == 0) {
        CaptureMetadata normalized = normalize_tags(std::move(record_));
        if (!is_empty_record(normalized)) {
          maps_.captures.insert_or_assign(std::move(entry_id_), std::move(normalized));
          return true;
        }
      } else {
        maps_.dropped_some = true;
      }
      maps_.captures.erase(entry_id_);
    } else if (closed == Frame::Look) {
      if (invalid_fields_ == 0 && has_icon_ && has_color_) {
        maps_.projects.insert_or_assign(std::move(entry_id_), normalize_appearance_name(std::move(look_)));
      } else {
        maps_.dropped_some = true;
        maps_.projects.erase(entry_id_);
      }
    } else if (closed == Frame::Top) {
      complete_ = true;
    }
    return true;
  }

  bool end_array() {
    if (frames_.size() == projects_list_depth_) projects_list_depth_ = 0;
    frames_.pop_back();
    return true;
  }

  bool key(string_t& name) {
    switch (frames_.back()) {
      case Frame::Top:
        top_key_ = name == "captures" ? TopKey::Captures : name == "projects" ? TopKey::Projects : TopKey::Other;
        if (top_key_ == TopKey::Captures) {
          replaces(!maps_.captures.empty());
          captures_usable_ = false;
        }
        if (top_key_ == TopKey::Projects) {
          replaces(!maps_.projects.empty());
          maps_.projects.clear();
        }
        break;
      case Frame::Captures:
        replaces(maps_.captures.contains(name));
        entry_id_ = std::move(name);
        break;
      case Frame::Projects:
        replaces(maps_.projects.contains(name));
        entry_id_ = std::move(name);
        has_icon_ = false;
        has_color_ = false;
        break;
      case Frame::Record:
        field_ = record_field(name);
        if (field_ != Field::Other) {
          const auto bit = std::uint32_t{1} << static_cast<unsigned>(field_);
          replaces((seen_fields_ & bit) != 0);
          seen_fields_ |= bit;
        }
        break;
      case Frame::Look:
        field_ = name == "icon" ? Field::Icon : name == "color" ? Field::Color : Field::Other;
        if (field_ == Field::Icon) {
          replaces(has_icon_);
          has_icon_ = true;
        }
        if (field_ == Field::Color) {
          replaces(has_color_);
          has_color_ = true;
        }
        break;
      default:
        break;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  std::optional<MetadataMaps> result() && {
    if (!complete_ || !captures_usable_) return std::nullopt;
    return std::move(maps_);
  }

 private:
  enum class TopKey : std::uint8_t { Other, Captures, Projects };
  enum class Scalar : std::uint8_t { Null, Other };

  bool in(Frame frame) const { return !frames_.empty() && frames_.back() == frame; }

  // A key met again whose last value counts: what its earlier value held is left out.
  void replaces(bool earlier_value_kept) {
    if (earlier_value_kept) maps_.dropped_some = true;
  }

  bool push(Frame frame) {
    frames_.push_back(frame);
    return true;
  }

  // Marks the current field as holding a usable value or not; a later value of the same key decides anew.
  bool valid(bool usable) {
    const auto bit = std::uint32_t{1} << static_cast<unsigned>(field_);
    invalid_fields_ = usable ? invalid_fields_ & ~bit : invalid_fields_ | bit;
    return true;
  }

  bool assign(std::string& out, string_t& value) {
    out = std::move(value);
    return valid(true);
  }

  // Anything inside a "projects" list: looks the file meant to keep but that cannot be read.
  void note_projects_list_item() {
    if (projects_list_depth_ != 0 && frames_.size() == projects_list_depth_) maps_.dropped_some = true;
  }

  // A scalar where the reader did not take it: it spoils the record field or look part it stands for.
  bool scalar(Scalar kind) {
    note_projects_list_item();
    if (frames_.empty()) return true;  // a file that is not an object: not complete, so refused
    switch (frames_.back()) {
      case Frame::Top:
        if (top_key_ == TopKey::Captures) captures_usable_ = false;
        if (top_key_ == TopKey::Projects) {
          maps_.projects.clear();
          if (kind != Scalar::Null) maps_.dropped_some = true;
        }
        break;
      case Frame::Captures:
        maps_.dropped_some = true;
        maps_.captures.erase(entry_id_);
        break;
      case Frame::Projects:
        maps_.dropped_some = true;
        maps_.projects.erase(entry_id_);
        break;
      case Frame::Record:
        if (field_ == Field::Kind) {
          record_.kind.reset();
        } else if (is_place_field(field_)) {
          // Lenient, as the kind: the record stays, without a place.
          (field_ == Field::LibraryFolder || field_ == Field::LibraryFolderBytes ? place_folder_ : place_path_).clear();
        } else if (field_ == Field::LastViewedAt && kind == Scalar::Null) {
          record_.lastViewedAt.reset();
          valid(true);
        } else if (field_ != Field::Other) {
          valid(false);
        }
        break;
      case Frame::Texts:
        valid(false);  // the list's field is still the current one
        break;
      case Frame::Look:
        if (field_ != Field::Other) valid(false);
        break;
      case Frame::Skip:
        break;
    }
    return true;
  }

  // An object or array where the reader wanted something else: the same as an unusable scalar.
  void container_value() {
    if (!in(Frame::Skip)) scalar(Scalar::Other);
  }

  std::size_t expected_records_;
  MetadataMaps maps_;
  std::vector<Frame> frames_;
  TopKey top_key_ = TopKey::Other;
  bool captures_usable_ = false;  // the last "captures" seen is an object
  bool complete_ = false;
  std::string entry_id_;
  CaptureMetadata record_;
  std::string place_folder_;  // the record's place: each half from its key, as text or as escaped bytes
  std::string place_path_;
  ProjectAppearance look_;
  bool has_icon_ = false;
  bool has_color_ = false;
  Field field_ = Field::Other;
  std::uint32_t invalid_fields_ = 0;
  std::uint32_t seen_fields_ = 0;        // the record's fields met so far, one bit each
  std::size_t projects_list_depth_ = 0;  // the depth of a "projects" list being read, 0 outside one
  std::vector<std::string>* texts_ = nullptr;
};

}  // namespace

std::optional<MetadataMaps> parse_metadata_store_text(std::string_view text) {
  // The file reader already dropped one byte-order mark; nlohmann would skip another.
  if (text.starts_with("\xEF\xBB\xBF") || holds_nul_byte(text)) return std::nullopt;
  MetadataReader reader(text.size());
  const bool parsed = Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json,
                                      /*strict=*/true, /*ignore_comments=*/false);
  if (!parsed) return std::nullopt;
  return std::move(reader).result();
}

}  // namespace glimbra
