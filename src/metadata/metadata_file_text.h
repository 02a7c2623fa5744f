// The text of library-metadata.json kept entry by entry, so a save lays out only the records that changed.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

  // The whole file in pieces to be written one after the other: "version", the capture entries held, then
  // the given project looks. The pieces point into this object and hold until its next call. The entries
  // lie in one buffer, so a save writes a few large pieces whatever the number of records.
  std::span<const std::string_view> pieces(const ProjectLooks& projects);

  // The same pieces joined.
  std::string text(const ProjectLooks& projects);

 private:
  struct Slot {
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  void append(const std::string& id, const std::string& entry);
  void leave_hole(const Slot& slot);
  // Moves the entries together over the holes.
  void compact();

  // The capture entries as they stand in the file (indented key, colon, the record object, then the ",\n"
  // that the file has after every entry but the last), one after the other in the order they came, with
  // holes where entries were replaced or removed.
  std::string entries_;
  std::unordered_map<std::string, Slot> slots_;  // capture id to where its entry lies in `entries_`
  std::map<std::size_t, std::size_t> holes_;     // offset to size of the bytes no entry holds
  std::size_t hole_bytes_ = 0;
  std::string head_;  // the file up to the first entry
  std::string tail_;  // the file after the last entry
  std::vector<std::string_view> pieces_;
};

}  // namespace glimbra
