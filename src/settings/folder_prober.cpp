/*
 * Adapts the platform probe's status to ProbedFolder, so that the folder commands only tell apart
 * four outcomes.
 */
#include "settings/folder_prober.h"

#include "platform/dir_listing.h"

namespace glimbra {

ProbedFolder probe_with_library(const std::filesystem::path& folder) {
  return probed_folder_of(platform::probe_folder(folder.string()));
}

ProbedFolder probed_folder_of(platform::FolderStatus status) {
  switch (status) {
    case platform::FolderStatus::available:
      return ProbedFolder::Available;
    case platform::FolderStatus::not_a_folder:
      return ProbedFolder::NotAFolder;
    case platform::FolderStatus::unreadable:
      return ProbedFolder::Unreadable;
    case platform::FolderStatus::missing:
    // The platform's overlapping status has no counterpart here; it and missing both fall through
    // to Missing.
    case platform::FolderStatus::overlapping:
      break;
  }
  return ProbedFolder::Missing;
}

}  // namespace glimbra
