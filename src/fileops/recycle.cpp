#include "fileops/recycle.h"

#include <cerrno>
#include <optional>

#include "fileops/capture_folder.h"
#include "fileops/file_op_error.h"
#include "fileops/files_in_flight.h"
#include "platform/file_calls.h"
#include "platform/item_identity.h"
#include "platform/os_error.h"

namespace glimbra::fileops {

namespace {

constexpr const char* kNotFound = "it can no longer be found";
constexpr const char* kNoTrashHere =
    "it can\u2019t go to the Trash here (a network drive, or a drive without a Trash), so Glimbra Pro didn\u2019t "
    "delete it";

// Sends `item` to the Trash out of `held`, the held folder it lies in, which must still be where the library has
// it (not moved away, a link put in its place); without one, out of its folder as its path leads there now (the
// library's folder, which the user chose, link or not). `reached` is the same item as reached through the held
// folder, which tells what became of it.
RecycleResult recycle_one(const std::filesystem::path& item, const std::filesystem::path& reached,
                          const platform::FolderHandle* held) {
  const auto before = platform::item_identity(reached, false);
  if (!before) return kNotFound;
  // A move of the same file finishes first; the Trash then gets what it left.
  const auto held_file = before->kind == platform::ItemKind::file ? hold_file(reached) : nullptr;
  const auto own = held != nullptr
                       ? std::nullopt
                       : platform::FolderHandle::open_followed(item.has_parent_path() ? item.parent_path() : ".");
  const platform::FolderHandle* folder = held != nullptr ? held : own ? &*own : nullptr;
  if (folder == nullptr || (held != nullptr && !held->is_at(item.parent_path()))) return kNotFound;
  const auto in_place = [&] {
    const auto after = platform::item_identity(reached, false);
    return after && after->device == before->device && after->inode == before->inode;
  };
  if (platform::file_calls().trash(folder->fd(), item.filename().c_str(), item.c_str()) != 0) {
    const int error = errno;
    // "Not found" and "not a folder" said of the Trash folder rather than the item: the item still in place tells
    // that the Trash, not the item, is what could not be used.
    if ((error == ENOENT || error == ENOTDIR) && in_place()) return kNoTrashHere;
    return recycle_failure_reason(error);
  }
  // Still in its folder, the item did not go, whatever went in its place.
  if (in_place()) return kLeftInPlaceText;
  return std::nullopt;
}

}  // namespace

std::string recycle_failure_reason(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENOTDIR:
      return kNotFound;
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
      return "the system reported an error: " + platform::os_error_text(error_number);
  }
}

std::vector<RecycleResult> recycle_items(const std::vector<std::filesystem::path>& items) {
  std::vector<RecycleResult> results;
  results.reserve(items.size());
  for (const auto& item : items) results.push_back(recycle_one(item, item, nullptr));
  return results;
}

RecycleResult recycle_capture_file(const std::string& root, const std::filesystem::path& path) {
  const auto reached = reach_capture_file(root, path);
  if (!reached) return kNotFound;
  return recycle_one(path, reached->path, reached->folder ? &*reached->folder : nullptr);
}

}  // namespace glimbra::fileops
