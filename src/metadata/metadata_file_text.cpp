#include "metadata/metadata_file_text.h"

#include "stores/store_json.h"

namespace glimbra {

namespace {

// The entry of one capture at its depth in the file (inside "captures", two levels in).
std::string capture_entry(const std::string& id, const CaptureMetadata& record) {
  const std::string object = pretty_json_text(serialize_capture_metadata(record));
  std::string entry = "    " + compact_json_text(Json(id)) + ": ";
  entry.reserve(entry.size() + object.size() + 64);
  for (char c : object) {
    entry += c;
    if (c == '\n') entry += "    ";  // JSON texts hold no raw line breaks, so these are all layout
  }
  return entry;
}

// Appends without the linear key search of the ordered object.
void append_entry(Json& object, const std::string& key, Json value) {
  object.get_ref<Json::object_t&>().Container::emplace_back(key, std::move(value));
}

// The ",\n" between two entries of a map.
constexpr std::size_t kSeparatorBytes = 2;

}  // namespace

std::size_t capture_entry_bytes(const std::string& id, const CaptureMetadata& record) {
  return capture_entry(id, record).size() + kSeparatorBytes;
}

std::size_t project_entry_bytes(const std::string& id, const ProjectAppearance& look) {
  // `    "id": {` line, `      "icon": "…",` line, `      "color": "…"` line, `    }`.
  constexpr std::size_t kLayout = (4 + 2 + 1 + 1) + (6 + 6 + 2 + 1 + 1) + (6 + 7 + 2 + 1) + (4 + 1);
  return compact_json_text(Json(id)).size() + compact_json_text(Json(look.icon)).size() +
         compact_json_text(Json(look.color)).size() + kLayout + kSeparatorBytes;
}

std::size_t empty_metadata_file_bytes() {
  static const std::size_t bytes = MetadataFileText().text({}).size() + kMetadataFileSlack;
  return bytes;
}

void MetadataFileText::rebuild(const CaptureRecords& captures) {
  entries_.clear();
  entries_size_ = 0;
  entries_.reserve(captures.size());
  for (const auto& [id, record] : captures) set(id, record);
}

void MetadataFileText::set(const std::string& id, const CaptureMetadata& record) {
  std::string entry = capture_entry(id, record);
  const auto [slot, inserted] = entries_.try_emplace(id);
  entries_size_ = entries_size_ - slot->second.size() + entry.size();
  slot->second = std::move(entry);
}

void MetadataFileText::erase(const std::string& id) {
  const auto found = entries_.find(id);
  if (found == entries_.end()) return;
  entries_size_ -= found->second.size();
  entries_.erase(found);
}

const std::string& MetadataFileText::text(const ProjectLooks& projects) {
  // The frame comes from the store writer with "captures" empty; the entries go in its place.
  Json document = Json::object();
  write_store_version(document);
  document["captures"] = Json::object();
  Json& project_entries = document["projects"] = Json::object();
  for (const auto& [id, look] : projects) append_entry(project_entries, id, serialize_project_appearance(look));
  const std::string frame = pretty_json_text(document);
  if (entries_.empty()) {
    buffer_ = frame;
    return buffer_;
  }

  static constexpr std::string_view kEmptyCaptures = "\n  \"captures\": {}";
  const std::size_t at = frame.find(kEmptyCaptures) + kEmptyCaptures.size() - 1;
  std::string& out = buffer_;
  out.clear();
  out.reserve(frame.size() + entries_size_ + 2 * entries_.size() + 8);
  out.append(frame, 0, at);
  out += '\n';
  bool first = true;
  for (const auto& [id, entry] : entries_) {
    if (!first) out += ",\n";
    first = false;
    out += entry;
  }
  out += "\n  ";
  out.append(frame, at);
  return out;
}

}  // namespace glimbra
