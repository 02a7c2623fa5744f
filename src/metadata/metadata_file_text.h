// The text of library-metadata.json kept entry by entry, so a save lays out only the records that changed.
#pragma once

#include <string>
#include <unordered_map>

#include "metadata/metadata_file.h"

namespace glimbra {

// What one capture's entry adds to the file, the separator after it included.
std::size_t capture_entry_bytes(const std::string& id, const CaptureMetadata& record);

// The same for one project look.
std::size_t project_entry_bytes(const std::string& id, const ProjectAppearance& look);

// Added to the size of a file, what keeps the size an upper bound as entries come and go: the first entry
// of an empty map adds two bytes more than its capture_entry_bytes or project_entry_bytes.
inline constexpr std::size_t kMetadataFileSlack = 4;

// The size of the file without any entry, slack included.
std::size_t empty_metadata_file_bytes();

class MetadataFileText {
 public:
  // Lays out every capture entry anew.
  void rebuild(const CaptureRecords& captures);
  void set(const std::string& id, const CaptureMetadata& record);
  void erase(const std::string& id);

  // The whole file: "version", the capture entries held, then the given project looks. Valid until the
  // next call: the text is laid out in one buffer that is kept, so large files do not fault in fresh
  // memory on every save.
  const std::string& text(const ProjectLooks& projects);

 private:
  // Capture id to its entry as it stands in the file: indented key, colon, the record object.
  std::unordered_map<std::string, std::string> entries_;
  std::size_t entries_size_ = 0;  // the entries' lengths added up
  std::string buffer_;
};

}  // namespace glimbra
