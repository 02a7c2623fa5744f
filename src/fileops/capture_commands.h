// The page's commands that change capture files: capture_move, captures_move, capture_rename and
// captures_recycle.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fileops/context.h"
#include "ipc/host.h"

namespace glimbra::fileops {

inline constexpr const char* kCaptureMissingText =
    "That capture can no longer be found. It may have been moved or deleted outside Glimbra Pro.";
inline constexpr const char* kLibraryNotOpenText = "The library is not open.";
inline constexpr const char* kLibraryIndexingText = "The library is still being indexed.";
// Why an extra copy stayed: it, or the copy to keep, changed since the duplicate check found them the same.
inline constexpr const char* kNoLongerACopyReason =
    "it no longer matches the copy you chose to keep, so Glimbra Pro kept it";
inline constexpr const char* kKeeperGoneText =
    "The copy you chose to keep is no longer in your Glimbra folder, so nothing was moved to the Trash.";

// Moves one capture into the project named `project` (its folder's exact name), or into the Glimbra folder
// itself; replies with the file's new name.
CommandResult capture_move(const FileOpsContext& context, const std::string& id,
                           const std::optional<std::string>& project, const std::optional<std::string>& via);

// Moves each capture (an id given twice counts once); replies {"moved", "failures"}.
CommandResult captures_move(const FileOpsContext& context, const std::vector<std::string>& ids,
                            const std::optional<std::string>& project, const std::optional<std::string>& via);

// Gives a capture file a new name in its folder, keeping its extension; replies with the new file name.
CommandResult capture_rename(const FileOpsContext& context, const std::string& id, const std::string& name,
                             const std::optional<std::string>& via);

// Moves captures to the Trash (an id given twice counts once), keeping `keep` when the duplicates screen names
// one; replies {"recycled", "failures"}.
CommandResult captures_recycle(const FileOpsContext& context, const std::vector<std::string>& ids,
                               const std::optional<std::string>& keep, const std::optional<std::string>& via);

// "“{name}”" with typographic quotation marks.
std::string quoted_name(const std::string& name);

// The failure of a move into a project that is no longer in the library.
std::string project_missing_text(const std::string& project_name);

// The failure of a move that left the capture where it was.
std::string move_failed_text(const std::string& file_name, const std::string& error);

// The failure of a rename that left the capture as it was.
std::string rename_failed_text(const std::string& file_name, const std::string& error);

// "“{name}”: {reason}", one line of a command's failures.
std::string item_failure_line(const std::string& file_name, const std::string& reason);

// "1 capture no longer in the Glimbra folder" or "{n} captures no longer in the Glimbra folder".
std::string captures_not_in_folder_line(std::size_t count);

// The ids in order, each only at its first place.
std::vector<std::string> unique_ids(const std::vector<std::string>& ids);

}  // namespace glimbra::fileops
