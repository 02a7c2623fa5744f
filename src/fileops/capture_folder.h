// How file work reaches a capture file: through its folder held open when that folder lies below the library's
// folder, so that the work lands in it even when a link to elsewhere is put at its name, or at the name of a
// folder above it, meanwhile.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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
// reached from `root` without following a link on the way. None when the way leads through a link or a folder on
// it is gone.
std::optional<ReachedCaptureFile> reach_capture_file(const std::string& root, const std::filesystem::path& path);

}  // namespace glimbra::fileops
