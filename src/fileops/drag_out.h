// Dragging captures out of the window into other applications: the checks of the files, then the host's drag
// (a list of files, offered for copying only) while the primary button is still held.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fileops/sources.h"
#include "ipc/host.h"

namespace glimbra::fileops {

struct DragOutcome {
  enum class Kind { button_released, finished, failed };
  Kind kind = Kind::failed;
  std::string error;  // failed
};

// Starts the drag of these files and returns once the user dropped or cancelled it (finished), or at once when
// the primary button is no longer held.
using DragFiles = std::function<DragOutcome(const std::vector<std::filesystem::path>& files)>;

inline constexpr const char* kCapturesMissingText = "Those captures can no longer be found.";

// The problem of a capture whose file is kept online only: it is not downloaded to be dragged.
std::string drag_online_only_text(const std::string& file_name);

// Replies {"started", "problem", "needsAction"}; a failure of the drag itself fails the command.
CommandResult captures_drag_out(const LibrarySources& sources, const std::vector<std::string>& ids,
                                const DragFiles& drag);

}  // namespace glimbra::fileops
