// Replacing this program's own file: finding it when the user may replace it, and staging the new one beside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_write.h"

namespace glimbra::platform {

// The file this program runs from when it is self-contained: the AppImage it was started from (APPIMAGE, trusted
// only while the running executable lies inside APPDIR), otherwise the executable itself; nothing unless that file
// is one the user may replace (see `replaceable_by_user`).
std::optional<std::string> self_replace_target();

// A regular file that the user can write, in a folder the user can write (the replacement is renamed over it).
bool replaceable_by_user(const std::string& path);

// Starts `executable`, with no arguments, in this process's place; returns only when that fails, with the errno.
int restart_as(const std::string& executable);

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
