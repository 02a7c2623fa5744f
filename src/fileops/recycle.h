// Moving captures and project folders to the Trash: never a permanent delete. Each item succeeds or fails
// with one short reason, which callers put after the item's name.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "index/capture_record.h"
#include "platform/folder_handle.h"

namespace glimbra::fileops {

// Why an item was not recycled: it is gone, or another item (a link, a folder, another file) lies at its name.
inline constexpr const char* kGoneReason = "it can no longer be found";

// Success (none) or the reason, for one item.
using RecycleResult = std::optional<std::string>;

// Asked last before a capture goes, with the path that reaches its file: a reason keeps the file where it is.
using ReasonToKeep = std::function<RecycleResult(const std::filesystem::path& reached)>;

// A capture to send to the Trash: the folder of the library that lists it, the capture, and what is asked last
// before it goes (nothing when empty).
struct CaptureToRecycle {
  std::string root;
  index::Capture capture;
  ReasonToKeep reason_to_keep;
};

// Sends the captures to the Trash, one result per capture in order, each only once its file has stood still
// (act_once_written): those that have go at once, in order; those another program is still writing are waited for
// together, within one wait for them all, and go whole once they have stood still, or stay whole at their name
// (kInUseText). At its turn, a folder of a capture below its library's folder is held (reach_capture) and checked to
// be still at its path, what lies at the file's name must be the capture's own file, and it goes out of the folder
// held, so neither a link put at the folder's path nor another item put at the file's name goes to the Trash: those
// fail as "it can no longer be found" and stay.
std::vector<RecycleResult> recycle_captures(const std::vector<CaptureToRecycle>& captures);

// The same for one capture of the library whose folder is `root`.
RecycleResult recycle_capture(const std::string& root, const index::Capture& capture,
                              const ReasonToKeep& reason_to_keep = {});

// The folder `path` (a project's, in the Glimbra folder), held as `held`: it goes only while its name still holds
// that very folder, not a link or another item put there.
RecycleResult recycle_held_folder(const std::filesystem::path& path, const platform::FolderHandle& held);

// The reason for a failed move to the Trash, by its error.
std::string recycle_failure_reason(const std::error_code& error);

}  // namespace glimbra::fileops
