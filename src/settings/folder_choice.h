// Checking a folder that the user chose: the folder-check sentences, the overlap-then-probe check shared
// with the Screenshots commands, and the FolderInfo record that replies carry.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace glimbra {

inline constexpr std::string_view kFoldersOverlapText =
    "The Glimbra folder and the Screenshots folder must be separate folders, with neither one inside the other, so no "
    "capture is counted twice. Please choose another folder.";
inline constexpr std::string_view kFolderMissingText =
    "The folder can\u2019t be found. It may have been moved, renamed or deleted.";
inline constexpr std::string_view kFolderNotAFolderText = "That is a file, not a folder. Please choose a folder.";
inline constexpr std::string_view kFolderUnreadableText =
    "Glimbra Pro doesn\u2019t have permission to read that folder.";

// The outcomes of the library's folder probe that the folder commands tell apart.
enum class ProbedFolder { Available, Missing, NotAFolder, Unreadable };

// The library's folder probe (links followed, the listing started once), supplied by the caller.
using FolderProber = std::function<ProbedFolder(const std::filesystem::path&)>;

// Probes a path the page sent. A relative or empty path is Missing without touching the disk: it would
// name a folder relative to wherever the program happens to run; so is one holding a NUL, which names no folder.
ProbedFolder probe_chosen_folder(const FolderProber& probe, const std::filesystem::path& path);

// "available", "missing", "notAFolder", "unreadable".
std::string_view probed_folder_name(ProbedFolder status);

// The sentence for a folder that cannot be used; none for Available.
std::optional<std::string> folder_check_text(ProbedFolder status);

// None when the candidate can be used; else the overlap sentence (when `other` is given and one of the two
// lies inside the other, checked first and without probing) or the probe's sentence.
std::optional<std::string> validate_folder_choice(const FolderProber& probe,
                                                  const std::optional<std::filesystem::path>& other,
                                                  const std::filesystem::path& candidate);

// A folder as the page shows it.
struct FolderInfo {
  std::string path;           // the path's lossy text
  std::string friendly_path;  // its display form
};

FolderInfo folder_info_of(const std::filesystem::path& path);

// {"path": ..., "friendlyPath": ...}, or null for none.
Json serialize_folder_info(const std::optional<FolderInfo>& info);

}  // namespace glimbra
