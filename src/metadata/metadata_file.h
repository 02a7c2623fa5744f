// library-metadata.json: the capture records and project looks on disk, read leniently per entry.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "metadata/capture_metadata.h"
#include "stores/store_file.h"

namespace glimbra {

inline constexpr std::string_view kMetadataStoreName = "library-metadata";

using CaptureRecords = std::unordered_map<std::string, CaptureMetadata>;
using ProjectLooks = std::unordered_map<std::string, ProjectAppearance>;

struct MetadataMaps {
  CaptureRecords captures;
  ProjectLooks projects;
  // The file held entries that did not read, or a key repeated where the later value replaced an earlier one:
  // they were left out.
  bool dropped_some = false;
  // The size of the file read (of an empty file when there was none), plus kMetadataFileSlack.
  std::size_t file_bytes = 0;
};

// "Your favorites, tags, notes and Project looks could not be saved: {error}".
std::string metadata_save_failure_text(const std::error_code& error);

// The maps that a file's text holds, entries that do not read left out (and `dropped_some` set); none when
// the text is not an object holding a "captures" object (the file is then set aside).
std::optional<MetadataMaps> parse_metadata_store_text(std::string_view text);

// The maps of the file; a missing file gives empty maps; a file that reads but is not an object holding a
// "captures" object, or is above the read limit, is set aside and gives empty maps; entries that do not read are
// dropped. `note`, when given, tells which of these happened.
std::variant<MetadataMaps, StoreProblem> load_metadata_store(const std::filesystem::path& path,
                                                             StoreLoadNote* note = nullptr);

// The whole file text, pretty-printed, "version" first.
std::string metadata_store_text(const CaptureRecords& captures, const ProjectLooks& projects);

// Writes the whole file atomically; the error of the write, empty on success.
std::error_code write_metadata_store(const std::filesystem::path& path, const CaptureRecords& captures,
                                     const ProjectLooks& projects);

}  // namespace glimbra
