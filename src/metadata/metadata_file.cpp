/*
 * Loads, writes and words the failures of the metadata file. Loading goes through
 * load_guarded_store, with parse_metadata_store_text as the reader. A text that parses sets
 * file_bytes to its size plus kMetadataFileSlack and reports left-out entries through
 * left_some_out. Writing builds the whole text and hands it to write_store_atomically.
 */
#include "metadata/metadata_file.h"

#include "metadata/metadata_file_text.h"
#include "platform/os_error.h"

namespace glimbra {

std::variant<MetadataMaps, StoreProblem> load_metadata_store(const std::filesystem::path& path, StoreLoadNote* note) {
  // These empty maps, given for a missing or set-aside file, carry an empty file's size.
  MetadataMaps empty;
  empty.file_bytes = empty_metadata_file_bytes();
  return load_guarded_store(
      path, kMetadataStoreName, empty,
      [](std::string_view text, bool& left_some_out) {
        std::optional<MetadataMaps> maps = parse_metadata_store_text(text);
        if (maps) {
          maps->file_bytes = text.size() + kMetadataFileSlack;
          left_some_out = maps->dropped_some;
        }
        return maps;
      },
      note);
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
