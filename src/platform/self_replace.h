// Replacing this program's own file: finding it when the user may replace it, and staging the new one beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_write.h"

namespace glimbra::platform {

// The file that marks a folder as a self-contained program (make bundle): its executables, and what else it needs
// at run time, kept together in one folder that updates replace as a whole.
inline constexpr const char* kBundleMarker = "glimbra-pro.bundle";

// Where an update of this program goes, when it is self-contained.
struct SelfInstall {
  enum class Form { appimage, bundle };
  Form form = Form::bundle;
  std::string path;        // the AppImage file, or the self-contained folder
  std::string executable;  // what starts the program again afterwards
};

// For the program running from `executable`: the AppImage it was started from (APPIMAGE, trusted only while
// `executable` lies inside APPDIR), when the user may replace that file; else the executable's folder when it
// holds kBundleMarker and the user may replace the folder (write it and its parent). Nothing for any other build:
// an installed program, or a build folder.
std::optional<SelfInstall> self_install_for(const std::filesystem::path& executable);
// The same for this program.
std::optional<SelfInstall> self_install();

// A regular file that the user can write, in a folder the user can write (the replacement is renamed over it).
bool replaceable_by_user(const std::string& path);

// Starts `executable`, with no arguments, in this process's place; returns only when that fails, with the errno.
int restart_as(const std::string& executable);

// Removes what updates of `target` (the AppImage, or the self-contained folder) left beside it in processes that
// ended half-way: the staged download and the folder being unpacked. What a running process is working on stays;
// this process counts as not yet working, so this is for its start.
void remove_stale_update_staging(const std::string& target);

// A private temporary file (mode 0600, created exclusively) in the folder of the file it may replace. It is
// removed when dropped, unless `replace_target` has put it in place.
class StagedReplacement {
 public:
  static std::optional<StagedReplacement> create_beside(const std::string& target);

  int fd() const { return file_.fd(); }
  bool write(std::string_view bytes);

  // Gives the file the target's permission bits, makes it durable, renames it over the target and makes the
  // folder's new entry durable.
  bool replace_target();

 private:
  StagedReplacement(std::string target, FileReplacement file);

  std::string target_;
  FileReplacement file_;
};

}  // namespace glimbra::platform
