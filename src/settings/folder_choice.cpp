/*
 * Decides whether a chosen folder path can be used. probe_chosen_folder screens the path before
 * handing it to the caller's prober, the two switches turn the outcome into its wire name and its
 * user sentence, and validate_folder_choice runs the overlap check before the probe.
 * folder_info_of pairs the path's lossy text with its display form for replies.
 */
#include "settings/folder_choice.h"

#include "platform/folder_overlap.h"
#include "platform/friendly_path.h"
#include "platform/path_text.h"

namespace glimbra {

ProbedFolder probe_chosen_folder(const FolderProber& probe, const std::filesystem::path& path) {
  // The system takes a path up to its first NUL: one holding a NUL would stand for some other folder.
  if (!path.is_absolute() || path.native().find('\0') != std::string::npos) return ProbedFolder::Missing;
  // The path reaches the prober unchanged, and its answer is returned as it is.
  return probe(path);
}

std::string_view probed_folder_name(ProbedFolder status) {
  switch (status) {
    case ProbedFolder::Available:
      return "available";
    case ProbedFolder::Missing:
      return "missing";
    case ProbedFolder::NotAFolder:
      return "notAFolder";
    case ProbedFolder::Unreadable:
      return "unreadable";
  }
  // Reached only for a value outside the four members, such as a cast integer; it is named like
  // Missing.
  return "missing";
}

std::optional<std::string> folder_check_text(ProbedFolder status) {
  switch (status) {
    case ProbedFolder::Available:
      return std::nullopt;
    case ProbedFolder::Missing:
      return std::string(kFolderMissingText);
    case ProbedFolder::NotAFolder:
      return std::string(kFolderNotAFolderText);
    case ProbedFolder::Unreadable:
      return std::string(kFolderUnreadableText);
  }
  // A value outside the four members gets the missing-folder sentence.
  return std::string(kFolderMissingText);
}

std::optional<std::string> validate_folder_choice(const FolderProber& probe,
                                                  const std::optional<std::filesystem::path>& other,
                                                  const std::filesystem::path& candidate) {
  // With no `other` folder given, the overlap check is skipped and only the probe decides.
  if (other && platform::folders_overlap(*other, candidate)) return std::string(kFoldersOverlapText);
  return folder_check_text(probe_chosen_folder(probe, candidate));
}

FolderInfo folder_info_of(const std::filesystem::path& path) {
  return FolderInfo{platform::path_to_string_lossy(path), platform::friendly_path_text(path)};
}

Json serialize_folder_info(const std::optional<FolderInfo>& info) {
  // No info becomes JSON null, not an empty object.
  if (!info) return nullptr;
  Json object = Json::object();
  object["path"] = info->path;
  object["friendlyPath"] = info->friendly_path;
  return object;
}

}  // namespace glimbra
