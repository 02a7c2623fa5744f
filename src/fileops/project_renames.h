// Where this program renamed project folders lately, so that work which finds a project's folder gone from the name
// the scan saw (a rule filing captures into it) follows the rename rather than calling the project gone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>

#include "platform/folder_handle.h"

namespace glimbra::fileops {

// The rename of the project folder `from` (of that device and inode) to `to`, under way for the lifetime of this
// object: made() once the folder has its new name. A look for where the folder went waits while it is under way.
class ProjectRenameUnderWay {
 public:
  ProjectRenameUnderWay(dev_t device, ino_t inode, std::filesystem::path from, std::filesystem::path to);
  ~ProjectRenameUnderWay();
  ProjectRenameUnderWay(const ProjectRenameUnderWay&) = delete;
  ProjectRenameUnderWay& operator=(const ProjectRenameUnderWay&) = delete;

  void made();

 private:
  dev_t device_;
  ino_t inode_;
  std::filesystem::path from_, to_;
};

// The project folder of that device and inode that was at `from`, held where this program's renames have put it
// since, once any rename of it under way has ended: at its latest path, which is `from` itself when it was renamed
// back there. A rename that lands between the look and the hold sends it looking again. Nothing is held when this
// program did not rename the folder away from `from`, or when it is not where this program last put it and this
// program has not renamed it since: another program moved it.
struct FollowedProjectFolder {
  platform::HeldFolder held;
  std::filesystem::path path;
};
std::optional<FollowedProjectFolder> hold_renamed_project_folder(dev_t device, ino_t inode,
                                                                 const std::filesystem::path& from);

}  // namespace glimbra::fileops
