// Project folders: finding a project of the current snapshot by id, and the commands project_create,
// project_update and project_appearances.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fileops/context.h"
#include "ipc/host.h"
#include "platform/folder_handle.h"

namespace glimbra::fileops {

inline constexpr const char* kProjectMissingText =
    "That Project can no longer be found. It may have been renamed or removed outside Glimbra Pro.";

struct FoundProject {
  std::shared_ptr<library::LibraryHandle> library;
  library::LibraryProject project;
};

// The project with exactly this id in the Glimbra folder's current snapshot, or the failure text.
std::variant<FoundProject, std::string> find_project(const LibrarySources& sources, const std::string& id);

// The project's folder held open, when it is still the folder the scan saw (not a link put at its name).
platform::HeldFolder hold_project_folder(const library::LibraryProject& project);

// What a project command says when the project's folder could not be held: that the project is gone, or the
// system's reason.
std::string project_not_held_text(const std::error_code& error);

// The captures of the snapshot that lie in the project (by its folder name), in snapshot order.
std::vector<index::Capture> project_captures(const library::LibraryHandle& library,
                                             const library::LibraryProject& project);

// A project command's project with its captures, once the metadata and collections stores read; or the
// failure text.
struct ProjectAtHand {
  FoundProject found;
  std::vector<index::Capture> captures;
};
std::variant<ProjectAtHand, std::string> project_at_hand(const FileOpsContext& context, const std::string& id);

// What a new project's reply says when the capture it was made for did not follow it in.
std::string project_created_capture_missing_text(const std::string& project_name);
std::string project_created_move_failed_text(const std::string& project_name, const std::string& file_name,
                                             const std::string& error);

// Makes the folder directly inside the Glimbra folder, stores its look and, when asked, moves one capture into
// it; replies {"name", "id", "moveError"}.
CommandResult project_create(const FileOpsContext& context, const std::string& name, const std::string& icon,
                             const std::string& color, const std::optional<std::string>& move_capture);

// Renames the folder when the name changed (captures, look and rules follow it) and stores the look; replies
// with the project's name.
CommandResult project_update(const FileOpsContext& context, const std::string& id, const std::string& name,
                             const std::string& icon, const std::string& color);

// Every stored look by project id.
CommandResult project_appearances(MetadataStore& metadata);

}  // namespace glimbra::fileops
