// Moving a file into a folder without ever replacing a file or losing the only copy: one rename on the same
// volume; across volumes a durable, checked copy, and the source removed only after it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "fileops/file_op_error.h"
#include "platform/file_copy.h"
#include "platform/file_stamp.h"

namespace glimbra::fileops {

// Why a move across volumes kept the source: the copy did not come out whole.
inline constexpr const char* kIncompleteCopyText = "the copy on the other drive was incomplete";

// Why a move across volumes failed before anything was removed, after the system's reason for the copy.
std::string copy_failed_reason(const std::string& reason);

// Renames without replacing and without copying; 0 or the errno (EEXIST when `to` is taken, EXDEV across
// volumes).
int move_file_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// None when `path` is an existing file (links followed), else NotFound naming its last component.
std::optional<FileOpError> check_source_file(const std::filesystem::path& path);

// Called once a move across volumes has its complete hidden copy and before the copy takes a name; an errno
// other than 0 stops the move, the copy taken back and the source left in place.
using BeforeCopyPlaced = std::function<int(const platform::FileStamp& copy)>;

// Moves `source` into `folder` under its own name, or the first free of "{stem} 2.{ext}" .. "{stem}
// 9999.{ext}". Returns the new path; the source path itself when it already lies in that folder (the same
// folder by device and inode, whatever its name's case). A move across volumes copies under a hidden name,
// syncs and checks the copy once, renames it into place without replacing (trying the names in turn) and only
// then removes the source; a source another app has open for writing, or wrote to meanwhile, stays (kInUseText),
// with the copy taken back. Where no read lease tells of a writer, the copy waits for the source to have stood
// still for the quiet period first, counted from `seen` when the caller saw it stand still already. When the
// source cannot be removed and the copy cannot be taken back either, the error is Stranded with the copy's path.
// While one call works on a file, another call for the same file waits for it.
std::variant<std::filesystem::path, FileOpError> move_file_into_folder(
    const std::filesystem::path& source, const std::filesystem::path& folder,
    const BeforeCopyPlaced& before_placed = {}, const std::optional<platform::QuietSource::Seen>& seen = {});

}  // namespace glimbra::fileops
