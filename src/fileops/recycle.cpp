#include "fileops/recycle.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>

#include "fileops/capture_folder.h"
#include "fileops/file_op_error.h"
#include "fileops/files_in_flight.h"
#include "fileops/sources.h"
#include "fileops/written_captures.h"
#include "platform/file_calls.h"
#include "platform/file_stamp.h"
#include "platform/item_identity.h"
#include "platform/os_error.h"
#include "platform/trash.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoTrashHere =
    "it can\u2019t go to the Trash here (a network drive, or a drive without a Trash), so Glimbra Pro didn\u2019t "
    "delete it";
constexpr const char* kNoTrashInMemory =
    "it can\u2019t go to the Trash here (a drive kept in memory, which has no Trash), so Glimbra Pro didn\u2019t "
    "delete it";
constexpr const char* kNoTrashOnSubvolume =
    "it can\u2019t go to the Trash here (a subvolume of its drive, which has no Trash of its own), so Glimbra Pro "
    "didn\u2019t delete it";
constexpr const char* kNoTrashOnBindMount =
    "it can\u2019t go to the Trash here (a folder mounted from another place, which has no Trash of its own), so "
    "Glimbra Pro didn\u2019t delete it";

// The kind of volume that has no Trash, named so the user can tell why.
const char* no_trash_reason(platform::NoTrashVolume volume) {
  switch (volume) {
    case platform::NoTrashVolume::memory:
      return kNoTrashInMemory;
    case platform::NoTrashVolume::subvolume:
      return kNoTrashOnSubvolume;
    case platform::NoTrashVolume::bind_mount:
      return kNoTrashOnBindMount;
  }
  return kNoTrashHere;
}
constexpr const char* kTrashFolderUnusable =
    "your Trash can\u2019t be used (its folder is missing or Glimbra Pro may not write to it), so Glimbra Pro "
    "didn\u2019t delete it";

// Sends the item `path`, of that device and inode, to the Trash out of `folder`, the folder it lies in, held.
// `still_there` tells whether what lies at the item's name is the item meant: checked right before it goes, and
// after, when the Trash's success would leave it where it was.
RecycleResult recycle_from(const platform::FolderHandle& folder, const fs::path& path, dev_t device, ino_t inode,
                           const std::function<std::error_code()>& still_there) {
  if (const std::error_code error = still_there()) return recycle_failure_reason(error);
  if (const std::error_code error =
          platform::file_calls().trash(folder.fd(), path.filename().c_str(), path.c_str(), device, inode)) {
    return recycle_failure_reason(error);
  }
  if (!still_there()) return kLeftInPlaceText;
  return std::nullopt;
}

// Sends a capture, reached as `reached` once its file stood still, to the Trash. Directly in the library's folder,
// the file goes out of that folder as its path leads there now (the user chose it, link or not).
RecycleResult recycle_reached(const CaptureToRecycle& one, const ReachedCaptureFile& reached) {
  const index::Capture& capture = one.capture;
  const fs::path path = capture_file_path(capture);
  const platform::HeldFolder own =
      reached.folder
          ? platform::HeldFolder{}
          : platform::FolderHandle::open_followed(path.has_parent_path() ? path.parent_path() : fs::path("."));
  if (!reached.folder && !own.folder) return recycle_failure_reason(own.error);
  const platform::FolderHandle& folder = reached.folder ? *reached.folder : *own.folder;
  // A move of the same file finishes first; the Trash then gets what it left.
  const FileInFlight held_file(static_cast<dev_t>(capture.device), static_cast<ino_t>(capture.inode));
  if (reached.folder && !reached.folder->is_at(path.parent_path())) return kGoneReason;
  // The Trash's own step checks the file right before it goes; a reason to keep it is asked only of the capture's
  // own file.
  if (one.reason_to_keep) {
    if (const std::error_code error = check_capture_file(capture, reached)) return recycle_failure_reason(error);
    if (RecycleResult reason = one.reason_to_keep(reached.path)) return reason;
  }
  return recycle_from(folder, path, static_cast<dev_t>(capture.device), static_cast<ino_t>(capture.inode),
                      [&] { return check_capture_file(capture, reached); });
}

}  // namespace

std::string recycle_failure_reason(const std::error_code& error) {
  if (error.category() == platform::trash_folder_category()) return kTrashFolderUnusable;
  if (error.category() == platform::no_trash_category()) {
    return no_trash_reason(static_cast<platform::NoTrashVolume>(error.value()));
  }
  switch (error.value()) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return kGoneReason;
    case ECANCELED:
      return "moving it to the Trash was cancelled";
    case EACCES:
    case EPERM:
      return "the system denied access to it";
    case EBUSY:
    case ETXTBSY:
      return "it is open in another app";
    case ENOTSUP:
    case EXDEV:
      return kNoTrashHere;
    default:
      return "the system reported an error: " + platform::os_error_text(error);
  }
}

std::vector<RecycleResult> recycle_captures(const std::vector<CaptureToRecycle>& captures) {
  std::vector<RecycleResult> results(captures.size());
  std::vector<AwaitedCapture> awaited;
  awaited.reserve(captures.size());
  const auto start = std::chrono::steady_clock::now();
  for (const CaptureToRecycle& one : captures) {
    const auto state = platform::stamp_of_item(capture_file_path(one.capture));
    awaited.push_back({&one.root, &one.capture, true,
                       state ? std::optional(seen_at_start(one.capture, *state, start)) : std::nullopt});
  }
  // A program still writing a file, even one that opens it again by its name for each piece, would go on in a new
  // file at the old name and leave the Trash a part of it.
  act_once_written(awaited, [&](std::size_t i, WrittenFile file) {
    if (const auto* error = std::get_if<std::error_code>(&file)) {
      results[i] = recycle_failure_reason(*error);
      return;
    }
    results[i] = recycle_reached(captures[i], std::get<ReachedCaptureFile>(file));
  });
  return results;
}

RecycleResult recycle_capture(const std::string& root, const index::Capture& capture,
                              const ReasonToKeep& reason_to_keep) {
  return std::move(recycle_captures({{root, capture, reason_to_keep}}).front());
}

RecycleResult recycle_held_folder(const fs::path& path, const platform::FolderHandle& held) {
  const platform::HeldFolder parent =
      platform::FolderHandle::open_followed(path.has_parent_path() ? path.parent_path() : fs::path("."));
  if (!parent.folder) return recycle_failure_reason(parent.error);
  return recycle_from(*parent.folder, path, held.device(), held.inode(), [&] {
    const auto item = platform::item_identity_at(parent.folder->fd(), path.filename().c_str());
    if (!item) return platform::last_os_error();
    const bool same =
        item->kind == platform::ItemKind::folder && item->device == held.device() && item->inode == held.inode();
    return same ? std::error_code() : platform::os_error(ENOENT);
  });
}

}  // namespace glimbra::fileops
