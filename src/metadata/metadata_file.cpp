#include "metadata/metadata_file.h"

#include "stores/store_json.h"

namespace glimbra {

namespace {

// Repeated keys are not an error in this file: the last one counts.
StoreJsonLimits metadata_json_limits() {
  StoreJsonLimits limits;
  limits.refuse_duplicates_to_depth = 0;
  return limits;
}

// Appends without the linear key search of the ordered object; the maps' keys are unique already.
void append_entry(Json& object, const std::string& key, Json value) {
  object.get_ref<Json::object_t&>().Container::emplace_back(key, std::move(value));
}

}  // namespace

std::variant<MetadataMaps, StoreProblem> load_metadata_store(const std::filesystem::path& path) {
  StoreRead read = read_store_file(path);
  if (auto* problem = std::get_if<StoreProblem>(&read)) return *problem;
  MetadataMaps maps;
  const auto* bytes = std::get_if<std::string>(&read);
  if (bytes == nullptr) return maps;

  const std::optional<Json> document = parse_store_json(*bytes, metadata_json_limits());
  const Json* captures = nullptr;
  if (document && document->is_object()) {
    const auto found = document->find("captures");
    if (found != document->end() && found->is_object()) captures = &*found;
  }
  if (captures == nullptr) {
    set_aside_corrupt_store(path, kMetadataStoreName);
    return maps;
  }

  std::string ignored;
  for (const auto& [id, value] : captures->items()) {
    std::optional<CaptureMetadata> record = parse_capture_metadata(value, ignored);
    if (!record) continue;
    CaptureMetadata normalized = normalize_tags(std::move(*record));
    if (is_empty_record(normalized)) continue;
    maps.captures.insert_or_assign(id, std::move(normalized));
  }

  const auto projects = document->find("projects");
  if (projects != document->end() && projects->is_object()) {
    for (const auto& [id, value] : projects->items()) {
      std::optional<ProjectAppearance> look = parse_project_appearance(value);
      if (!look) continue;
      maps.projects.insert_or_assign(id, normalize_appearance_name(std::move(*look)));
    }
  }
  return maps;
}

std::string metadata_store_text(const CaptureRecords& captures, const ProjectLooks& projects) {
  Json document = Json::object();
  write_store_version(document);
  Json& capture_entries = document["captures"] = Json::object();
  for (const auto& [id, record] : captures) append_entry(capture_entries, id, serialize_capture_metadata(record));
  Json& project_entries = document["projects"] = Json::object();
  for (const auto& [id, look] : projects) append_entry(project_entries, id, serialize_project_appearance(look));
  return pretty_json_text(document);
}

std::error_code write_metadata_store(const std::filesystem::path& path, const CaptureRecords& captures,
                                     const ProjectLooks& projects) {
  return write_store_atomically(path, metadata_store_text(captures, projects));
}

}  // namespace glimbra
