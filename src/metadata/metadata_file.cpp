#include "metadata/metadata_file.h"

#include "metadata/metadata_file_text.h"

namespace glimbra {

std::variant<MetadataMaps, StoreProblem> load_metadata_store(const std::filesystem::path& path) {
  StoreRead read = read_store_file(path);
  if (auto* problem = std::get_if<StoreProblem>(&read)) return *problem;
  const auto* bytes = std::get_if<std::string>(&read);
  if (bytes == nullptr) return MetadataMaps{};
  std::optional<MetadataMaps> maps = parse_metadata_store_text(*bytes);
  if (!maps) {
    set_aside_corrupt_store(path, kMetadataStoreName);
    return MetadataMaps{};
  }
  return std::move(*maps);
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
