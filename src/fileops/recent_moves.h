// Where this program moved or renamed captures lately. A page, or a snapshot, that has not yet caught up with a
// move still names the capture by its old id and place; a command for it then acts on the file where it went,
// not on whatever lies at the old name now, and never blames another program for a move of its own.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fileops/found_capture.h"
#include "index/capture_record.h"

namespace glimbra::fileops {

// Notes that the capture `before` (as a snapshot, or an earlier note, has it) now lies at `path` under the id
// `id`, in the library whose folder is `root`: the file of that device and inode.
void note_capture_moved(const index::Capture& before, const std::string& root, const std::filesystem::path& path,
                        const std::string& id, dev_t device, ino_t inode);

// The capture with this id as it is now: where this program last moved it, while `listed` (the snapshot's capture
// of that id, or none) still shows it where it was before that move and the moved file is still where it went;
// otherwise `listed` itself.
std::optional<FoundCapture> capture_where_it_went(const std::string& id, std::optional<FoundCapture> listed);

}  // namespace glimbra::fileops
