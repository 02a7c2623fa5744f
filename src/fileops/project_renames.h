// Where this program renamed project folders lately, so that work which finds a project's folder gone from the name
// the scan saw (a rule filing captures into it) follows the rename rather than calling the project gone.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>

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

// Where this program last put a project folder, and how many times it has renamed that folder so far: a look that
// finds the folder gone from the path given asks again only when another rename has been made since.
struct RenamedProjectFolder {
  std::filesystem::path path;
  std::uint64_t renames = 0;
};

// Where this program renamed the project folder of that device and inode that was at `from`, once any rename of it
// under way has ended: the folder's latest path, which is `from` itself when it was renamed back there; none when
// this program did not rename it away from there.
std::optional<RenamedProjectFolder> project_renamed_to(dev_t device, ino_t inode, const std::filesystem::path& from);

}  // namespace glimbra::fileops
