#include "fileops/capture_moves.h"

#include "collections/memberships.h"
#include "fileops/capture_ids.h"
#include "fileops/file_moves.h"
#include "fileops/sources.h"
#include "platform/item_identity.h"
#include "platform/path_text.h"

namespace glimbra::fileops {

CaptureMoveOutcome move_capture_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                          const std::string& root, const index::Capture& capture,
                                          const std::filesystem::path& target_folder) {
  if (auto problem = ensure_metadata_loaded(metadata)) return {std::nullopt, FileOpError::message(*problem)};
  if (auto problem = ensure_collections_loaded(collections)) return {std::nullopt, FileOpError::message(*problem)};

  const std::string stranded = metadata_get(metadata, capture.id).strandedCopy;
  if (!stranded.empty()) {
    if (platform::item_identity(stranded, true)) {
      return {std::nullopt, FileOpError{FileOpError::Kind::StrandedCopyPresent, {}, stranded}};
    }
    update_capture_metadata(metadata, capture.id, [](CaptureMetadata& record) { record.strandedCopy.clear(); });
  }

  auto moved = move_file_into_folder(capture_file_path(capture), target_folder);
  if (auto* error = std::get_if<FileOpError>(&moved)) {
    if (error->kind == FileOpError::Kind::Stranded) {
      const std::string copy = platform::path_to_string_lossy(error->path);
      update_capture_metadata(metadata, capture.id, [&](CaptureMetadata& record) { record.strandedCopy = copy; });
    }
    return {std::nullopt, std::move(*error)};
  }
  MovedCapture result{std::get<std::filesystem::path>(moved), {}};
  result.id = capture_id_for_path(root, result.path);
  CaptureMoveOutcome outcome{result, std::nullopt};
  if (auto failure = rekey_capture(metadata, collections, capture.id, result.id)) {
    outcome.error = FileOpError::message(*failure);
  }
  return outcome;
}

}  // namespace glimbra::fileops
