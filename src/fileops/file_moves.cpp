#include "fileops/file_moves.h"

#include <cerrno>
#include <string>

#include "fileops/files_in_flight.h"
#include "fileops/item_names.h"
#include "fileops/quiet_period.h"
#include "platform/file_calls.h"
#include "platform/file_copy.h"
#include "platform/file_stamp.h"
#include "platform/item_identity.h"
#include "platform/os_error.h"
#include "platform/rename_without_replacing.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;
using platform::CopyOutcome;

constexpr unsigned kMaxNames = 9999;

using MoveResult = std::variant<fs::path, FileOpError>;

bool same_folder(const fs::path& a, const fs::path& b) {
  const auto first = platform::item_identity(a, true), second = platform::item_identity(b, true);
  return first && second && first->device == second->device && first->inode == second->inode;
}

bool gone(const fs::path& path) {
  if (platform::stamp_of_item(path)) return false;
  return errno == ENOENT || errno == ENOTDIR;
}

FileOpError stranded(const fs::path& copy, const std::string& reason) {
  return FileOpError{FileOpError::Kind::Stranded, reason, copy};
}

// Takes the checked copy back after the source could not be removed, or before it was tried: `refused` once the copy
// is gone. The copy is never removed while the source is gone: then it is the capture, and the move has succeeded.
MoveResult undo_cross_volume_copy(const fs::path& source, const fs::path& copy, FileOpError refused) {
  if (gone(source)) return copy;
  if (platform::file_calls().unlink(copy.c_str()) != 0 || !gone(copy)) return stranded(copy, refused.text);
  platform::sync_folder(copy.parent_path());
  return refused;
}

FileOpError source_not_removed(std::string reason) {
  return FileOpError{FileOpError::Kind::SourceNotRemoved, std::move(reason), {}};
}

// Copies once under a hidden name, then gives the copy the first free name from `first` on; the source is
// removed only after that.
MoveResult move_across_volumes(const fs::path& source, const fs::path& folder, unsigned first, const NameParts& parts,
                               const BeforeCopyPlaced& before_placed,
                               const std::optional<platform::QuietSource::Seen>& seen) {
  platform::CopyResult copied = platform::stage_copy(source, folder, platform::QuietSource{quiet_period(), seen});
  switch (copied.outcome) {
    case CopyOutcome::failed:
      return FileOpError::message(copy_failed_reason(file_error_reason(copied.error)));
    case CopyOutcome::incomplete:
      return source_not_removed(kIncompleteCopyText);
    case CopyOutcome::in_use:
    case CopyOutcome::source_changed:
      // Nothing was copied or removed: refused as a move on one volume refuses a file still being written.
      return FileOpError::message(kInUseText);
    case CopyOutcome::copied:
      break;
  }
  platform::StagedCopy& staged = copied.staged;
  if (before_placed) {
    if (const int error = before_placed(staged.copy()); error != 0) {
      return FileOpError::message(platform::os_error_text(error));
    }
  }
  std::optional<fs::path> target;
  for (unsigned n = first; n <= kMaxNames && !target; ++n) {
    const fs::path candidate = folder / (n == 1 ? source.filename().native() : numbered_name(parts, n));
    const std::error_code error = staged.place(candidate);
    if (!error) {
      target = candidate;
    } else if (error != std::errc::file_exists) {
      return FileOpError::message(copy_failed_reason(file_error_reason(error.value())));
    }
  }
  if (!target) return FileOpError::already_exists(item_name_text(source));

  const std::optional<platform::FileStamp> now = platform::stamp_of_item(source);
  if (!now) {
    return gone(source) ? MoveResult(*target) : undo_cross_volume_copy(source, *target, source_not_removed(kInUseText));
  }
  // A writer that came since the copy would go on writing into a file without a name. With the copy taken back nothing
  // was removed either, so the move is refused as a move on one volume refuses a file still being written.
  if (!(*now == staged.source()) || staged.source_in_use()) {
    return undo_cross_volume_copy(source, *target, FileOpError::message(kInUseText));
  }
  const int removed = platform::file_calls().unlink(source.c_str()) == 0 ? 0 : errno;
  if (gone(source)) {
    platform::sync_folder(source.parent_path());
    return *target;
  }
  return undo_cross_volume_copy(source, *target,
                                source_not_removed(removed != 0 ? file_error_reason(removed) : kLeftInPlaceText));
}

}  // namespace

std::string copy_failed_reason(const std::string& reason) {
  return "it could not be copied to the other drive (" + reason + ")";
}

int move_file_no_replace(const fs::path& from, const fs::path& to) {
  return platform::rename_without_replacing(from, to).value();
}

std::optional<FileOpError> check_source_file(const fs::path& path) {
  const auto item = platform::item_identity(path, true);
  if (!item || item->kind == platform::ItemKind::folder) return not_found_at(path);
  return std::nullopt;
}

std::variant<fs::path, FileOpError> move_file_into_folder(const fs::path& source, const fs::path& folder,
                                                          const BeforeCopyPlaced& before_placed,
                                                          const std::optional<platform::QuietSource::Seen>& seen) {
  if (auto missing = check_source_file(source)) return *missing;
  if (source.has_parent_path() && same_folder(source.parent_path(), folder)) return source;
  const auto target_folder = platform::item_identity(folder, true);
  if (!target_folder || target_folder->kind != platform::ItemKind::folder) return not_found_at(folder);

  const auto held = hold_file(source);
  if (!held) return not_found_at(source);
  // Another move of this file may have ended while this one waited.
  if (auto missing = check_source_file(source)) return *missing;

  const std::string file_name = source.filename().native();
  const NameParts parts = split_file_name(file_name);
  for (unsigned n = 1; n <= kMaxNames; ++n) {
    const fs::path target = folder / (n == 1 ? file_name : numbered_name(parts, n));
    const int error = move_file_no_replace(source, target);
    if (error == 0) {
      platform::sync_folder(folder);
      platform::sync_folder(source.parent_path());
      return target;
    }
    if (error == EEXIST) continue;
    if (error == EXDEV) return move_across_volumes(source, folder, n, parts, before_placed, seen);
    return FileOpError::message(platform::os_error_text(error));
  }
  return FileOpError::already_exists(item_name_text(source));
}

}  // namespace glimbra::fileops
