#include "metadata/metadata_file.h"

#include "metadata/metadata_file_text.h"
#include "platform/os_error.h"
#include "stores/store_json.h"

namespace glimbra {

namespace {

// Repeated keys are not an error in this file: the last one counts.
StoreJsonLimits metadata_json_limits() {
  StoreJsonLimits limits;
  limits.refuse_duplicates_to_depth = 0;
  return limits;
}

}  // namespace

std::optional<MetadataMaps> parse_metadata_store_text(std::string_view text) {
  const std::optional<Json> document = parse_store_json(text, metadata_json_limits());
  if (!document || !document->is_object()) return std::nullopt;
  const auto captures = document->find("captures");
  if (captures == document->end() || !captures->is_object()) return std::nullopt;

  MetadataMaps maps;
  std::string ignored;
  for (const auto& [id, value] : captures->items()) {
    std::optional<CaptureMetadata> record = parse_capture_metadata(value, ignored);
    if (!record) {
      maps.dropped_some = true;
      continue;
    }
    CaptureMetadata normalized = normalize_tags(std::move(*record));
    if (is_empty_record(normalized)) continue;
    maps.captures.insert_or_assign(id, std::move(normalized));
  }
  const auto projects = document->find("projects");
  if (projects != document->end() && !projects->is_object() && !projects->empty()) {
    maps.dropped_some = true;
  }
  if (projects != document->end() && projects->is_object()) {
    for (const auto& [id, value] : projects->items()) {
      std::optional<ProjectAppearance> look = parse_project_appearance(value);
      if (!look) {
        maps.dropped_some = true;
        continue;
      }
      maps.projects.insert_or_assign(id, normalize_appearance_name(std::move(*look)));
    }
  }
  return maps;
}

std::variant<MetadataMaps, StoreProblem> load_metadata_store(const std::filesystem::path& path) {
  StoreRead read = read_store_file(path);
  if (auto* problem = std::get_if<StoreProblem>(&read)) return *problem;
  const auto* bytes = std::get_if<std::string>(&read);
  std::optional<MetadataMaps> maps;
  if (bytes != nullptr) {
    maps = parse_metadata_store_text(*bytes);
    if (maps) maps->file_bytes = bytes->size() + kMetadataFileSlack;
    if (!maps) set_aside_corrupt_store(path, kMetadataStoreName);
  }
  if (!maps) maps.emplace().file_bytes = empty_metadata_file_bytes();
  return std::move(*maps);
}

std::string metadata_save_failure_text(const std::error_code& error) {
  return "Your favorites, tags, notes and Project looks could not be saved: " + platform::os_error_text(error);
}

std::string metadata_store_text(const CaptureRecords& captures, const ProjectLooks& projects) {
  MetadataFileText text;
  text.rebuild(captures);
  return text.text(projects);
}

std::error_code write_metadata_store(const std::filesystem::path& path, const CaptureRecords& captures,
                                     const ProjectLooks& projects) {
  return write_store_atomically(path, metadata_store_text(captures, projects));
}

}  // namespace glimbra
