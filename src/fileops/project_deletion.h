// Deleting a project (its captures kept or sent to the Trash first, the folder to the Trash only when nothing
// else is left in it), listing the files in a project that are not captures, and revealing a project folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "fileops/context.h"
#include "ipc/host.h"

namespace glimbra::fileops {

// Appends what lies below `folder` (prefix + relative path, parts joined with "/"), hidden names (a leading
// ".") left out: links and mount points without following them, files (every file, or only those that are
// not captures), and the prefix itself for a folder that cannot be listed. Sub-folders are walked, not listed.
void collect_folder_entries(const std::filesystem::path& folder, const std::string& prefix, bool every_file,
                            std::vector<std::string>& entries);

// What a deletion says when it left the folder in place for the files Glimbra doesn't manage (the first three of
// `entries` named), after what happened to its captures.
std::string leftovers_summary(const std::string& project_name, std::size_t captures, bool keep_captures,
                              const std::vector<std::string>& entries);

// What a deletion says when it stopped at one capture and kept the folder; `handled` captures went before it.
std::string project_kept_text(const std::string& project_label, std::size_t handled, bool keep_captures,
                              const std::string& file_name, const std::string& reason);

// What a deletion says when every capture was dealt with but the folder could not go to the Trash.
std::string project_folder_not_recycled_text(const std::string& project_label, const std::string& reason);

// Replies null when the folder went to the Trash, or the sentence that says why it was kept.
CommandResult project_delete(const FileOpsContext& context, const std::string& id, bool keep_captures);

// The project's files that are not captures, and its links and mount points, relative to its folder.
CommandResult project_unmanaged(const FileOpsContext& context, const std::string& id);

// Shows the project folder selected in the file manager.
CommandResult project_reveal(const FileOpsContext& context, const std::string& id);

}  // namespace glimbra::fileops
