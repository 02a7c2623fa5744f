// Moving captures: their files, and their metadata records and collection memberships to their new ids, with
// the moves journalled so that a crash at any step leaves each file in one place with its records. A capture
// whose last move left two copies is not moved again until one of them is gone.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// Moves the captures into `target_folder`, one outcome per capture in order. `root` is the Glimbra folder (the
// new ids are formed against it); a capture whose path below it leads through a link, or whose name another file
// took, when its turn comes counts as gone, and each file is moved out of its folder held at that moment
// (reach_capture). A file moves only once it has stood still (act_once_written): those that have move at once, in
// order, and those another program is still writing are waited for together, each moving as soon as it has stood
// still, within one wait for the whole batch; one that does not stand still within it is left where it is, whole
// (kInUseText). The files are moved into `reach` when given (a held folder's reach), else into `target_folder`. The
// batch costs one journal write before the first file moves, one save of each store once the records followed, and
// one journal write to drop the entries. Asks for no rescan. Each move is noted (note_capture_moved), so that a command
// for the capture finds it where it went.
std::vector<CaptureMoveOutcome> move_captures_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                                        const std::string& root,
                                                        const std::vector<index::Capture>& captures,
                                                        const std::filesystem::path& target_folder,
                                                        const std::filesystem::path& reach = {});

// The same for one capture.
CaptureMoveOutcome move_capture_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                          const std::string& root, const index::Capture& capture,
                                          const std::filesystem::path& target_folder,
                                          const std::filesystem::path& reach = {});

}  // namespace glimbra::fileops
