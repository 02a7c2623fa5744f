#include "metadata/metadata_file_text.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "stores/store_json.h"

namespace glimbra {

namespace {

// The ",\n" between two entries of a map.
constexpr std::string_view kSeparator = ",\n";

// The entry of one capture at its depth in the file (inside "captures", two levels in), the separator after it
// included.
std::string capture_entry(const std::string& id, const CaptureMetadata& record) {
  const std::string object = pretty_json_text(serialize_stored_capture_metadata(record));
  std::string entry = "    " + compact_json_text(Json(id)) + ": ";
  entry.reserve(entry.size() + object.size() + 64);
  for (char c : object) {
    entry += c;
    if (c == '\n') entry += "    ";  // JSON texts hold no raw line breaks, so these are all layout
  }
  entry += kSeparator;
  return entry;
}

// Appends without the linear key search of the ordered object.
void append_entry(Json& object, const std::string& key, Json value) {
  object.get_ref<Json::object_t&>().Container::emplace_back(key, std::move(value));
}

}  // namespace

std::size_t capture_entry_bytes(const std::string& id, const CaptureMetadata& record) {
  return capture_entry(id, record).size();
}

std::size_t project_entry_bytes(const std::string& id, const ProjectAppearance& look) {
  // `    "id": {` line, `      "icon": "…",` line, `      "color": "…"` line, `    }`.
  constexpr std::size_t kLayout = (4 + 2 + 1 + 1) + (6 + 6 + 2 + 1 + 1) + (6 + 7 + 2 + 1) + (4 + 1);
  return compact_json_text(Json(id)).size() + compact_json_text(Json(look.icon)).size() +
         compact_json_text(Json(look.color)).size() + kLayout + kSeparator.size();
}

std::size_t empty_metadata_file_bytes() {
  static const std::size_t bytes = MetadataFileText().text({}).size() + kMetadataFileSlack;
  return bytes;
}

void MetadataFileText::rebuild(const CaptureRecords& captures) {
  entries_.clear();
  slots_.clear();
  holes_.clear();
  hole_bytes_ = 0;
  slots_.reserve(captures.size());
  std::string entry;
  for (const auto& [id, record] : captures) {
    entry = capture_entry(id, record);
    // Room for changes to come before the buffer has to grow: a hint taken from the first entry's size.
    if (entries_.empty()) entries_.reserve((entry.size() * captures.size()) / 8 * 9);
    append(id, entry);
  }
}

void MetadataFileText::append(const std::string& id, const std::string& entry) {
  slots_.insert_or_assign(id, Slot{entries_.size(), entry.size()});
  entries_ += entry;
}

void MetadataFileText::leave_hole(const Slot& slot) {
  holes_.emplace(slot.offset, slot.size);
  hole_bytes_ += slot.size;
  // A few holes cost a few more pieces in a save; many would cost memory and pieces, so they are closed.
  constexpr std::size_t kMaxHoles = 512;
  if (holes_.size() > kMaxHoles || hole_bytes_ > entries_.size() / 4) compact();
}

void MetadataFileText::set(const std::string& id, const CaptureMetadata& record) {
  const std::string entry = capture_entry(id, record);
  const auto found = slots_.find(id);
  if (found != slots_.end() && found->second.size == entry.size()) {
    entries_.replace(found->second.offset, entry.size(), entry);
    return;
  }
  if (found != slots_.end()) {
    const Slot old = found->second;
    slots_.erase(found);
    leave_hole(old);
  }
  append(id, entry);
}

void MetadataFileText::erase(const std::string& id) {
  const auto found = slots_.find(id);
  if (found == slots_.end()) return;
  const Slot old = found->second;
  slots_.erase(found);
  leave_hole(old);
}

void MetadataFileText::compact() {
  // Each entry moves down by the hole bytes before it.
  std::vector<std::pair<std::size_t, std::size_t>> ends;  // hole end, hole bytes up to it
  ends.reserve(holes_.size());
  std::size_t dead = 0;
  for (const auto& [offset, size] : holes_) ends.emplace_back(offset + size, dead += size);
  for (auto& [id, slot] : slots_) {
    const auto after = std::upper_bound(ends.begin(), ends.end(), slot.offset,
                                        [](std::size_t offset, const auto& end) { return offset < end.first; });
    if (after != ends.begin()) slot.offset -= std::prev(after)->second;
  }
  char* const bytes = entries_.data();
  std::size_t to = 0, from = 0;
  const auto keep = [&](std::size_t end) {
    std::memmove(bytes + to, bytes + from, end - from);
    to += end - from;
  };
  for (const auto& [offset, size] : holes_) {
    keep(offset);
    from = offset + size;
  }
  keep(entries_.size());
  entries_.resize(to);
  holes_.clear();
  hole_bytes_ = 0;
}

std::span<const std::string_view> MetadataFileText::pieces(const ProjectLooks& projects) {
  // The frame comes from the store writer with "captures" empty; the entries go in its place.
  Json document = Json::object();
  write_store_version(document);
  document["captures"] = Json::object();
  Json& project_entries = document["projects"] = Json::object();
  for (const auto& [id, look] : projects) append_entry(project_entries, id, serialize_project_appearance(look));
  const std::string frame = pretty_json_text(document);
  pieces_.clear();
  if (slots_.empty()) {
    head_ = frame;
    pieces_.emplace_back(head_);
    return pieces_;
  }

  static constexpr std::string_view kEmptyCaptures = "\n  \"captures\": {}";
  const std::size_t at = frame.find(kEmptyCaptures) + kEmptyCaptures.size() - 1;
  head_.assign(frame, 0, at);
  head_ += '\n';
  tail_ = "\n  ";
  tail_.append(frame, at);
  pieces_.emplace_back(head_);
  // The runs between the holes, each made of whole entries; the file has no separator after the last one.
  const std::string_view all = entries_;
  std::size_t from = 0;
  for (const auto& [offset, size] : holes_) {
    if (offset > from) pieces_.push_back(all.substr(from, offset - from));
    from = offset + size;
  }
  if (all.size() > from) pieces_.push_back(all.substr(from));
  pieces_.back().remove_suffix(kSeparator.size());
  pieces_.emplace_back(tail_);
  return pieces_;
}
std::string MetadataFileText::text(const ProjectLooks& projects) {
  std::string out;
  const std::span<const std::string_view> parts = pieces(projects);
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  out.reserve(size);
  for (const std::string_view part : parts) out += part;
  return out;
}

}  // namespace glimbra
