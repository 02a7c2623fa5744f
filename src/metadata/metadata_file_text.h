// The text of library-metadata.json kept entry by entry, so a save lays out only the records that changed.
#pragma once

#include <string>
#include <unordered_map>

#include "metadata/metadata_file.h"

namespace glimbra {

class MetadataFileText {
 public:
  // Lays out every capture entry anew.
  void rebuild(const CaptureRecords& captures);
  void set(const std::string& id, const CaptureMetadata& record);
  void erase(const std::string& id);

  // The whole file: "version", the capture entries held, then the given project looks.
  std::string text(const ProjectLooks& projects) const;

 private:
  // Capture id to its entry as it stands in the file: indented key, colon, the record object.
  std::unordered_map<std::string, std::string> entries_;
};

}  // namespace glimbra
