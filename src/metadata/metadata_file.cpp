#include "metadata/metadata_file.h"

#include "metadata/metadata_file_text.h"
#include "platform/os_error.h"

namespace glimbra {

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
