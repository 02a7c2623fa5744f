// Moving a capture: its file, and its metadata record and collection memberships to its new id. A capture
// whose last move left two copies is not moved again until one of them is gone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "collections/collections_store.h"
#include "fileops/file_op_error.h"
#include "index/capture_record.h"
#include "metadata/metadata_store.h"

namespace glimbra::fileops {

struct MovedCapture {
  std::filesystem::path path;
  std::string id;
};

// Either moved (the file is in its new place; `error` then holds a failure to carry the records to the new
// id, which the caller reports without saying the file was not moved), or not moved with `error`.
struct CaptureMoveOutcome {
  std::optional<MovedCapture> moved;
  std::optional<FileOpError> error;
};

// `root` is the Glimbra folder (the new id is formed against it). Asks for no rescan.
CaptureMoveOutcome move_capture_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                          const std::string& root, const index::Capture& capture,
                                          const std::filesystem::path& target_folder);

}  // namespace glimbra::fileops
