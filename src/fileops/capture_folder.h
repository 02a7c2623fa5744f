// How file work reaches a capture file: through its folder held open when that folder lies below the library's
// folder, so that the work lands in it even when a link to elsewhere is put at its name, or at the name of a
// folder above it, meanwhile; and whether what it reaches there is still the capture's own file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <variant>

#include "index/capture_record.h"
#include "platform/folder_handle.h"

namespace glimbra::fileops {

struct ReachedCaptureFile {
  // The file's folder, held, when it lies below the library's folder (a project, or a folder inside one).
  std::optional<platform::FolderHandle> folder;
  // The path that reaches the file: through the held folder, else its own (directly in the library's folder,
  // which the user chose, link or not).
  std::filesystem::path path;
};

// The capture file `path` of the library whose folder is `root`, its folder held when it lies below `root`,
// reached from `root` without following a link on the way; or the error that kept it from being reached (a link
// or a file on the way, a folder gone, as ELOOP, ENOTDIR or ENOENT; or the system's EACCES, EIO, ...).
std::variant<ReachedCaptureFile, std::error_code> reach_capture_file(const std::string& root,
                                                                     const std::filesystem::path& path);

// Whether what `reached` names now is the capture's own file: a regular file (not a link, a folder or a FIFO) of
// the device and inode the scan listed, and for an id made from the file's handle that very handle, so an inode
// number a new file took over is not the capture. No error when it is; ENOENT when another item (or none) has its
// name; the system's error when it cannot be looked at.
std::error_code check_capture_file(const index::Capture& capture, const ReachedCaptureFile& reached);

// Both: the capture's own file, reached through its folder held.
std::variant<ReachedCaptureFile, std::error_code> reach_capture(const std::string& root, const index::Capture& capture);

}  // namespace glimbra::fileops
