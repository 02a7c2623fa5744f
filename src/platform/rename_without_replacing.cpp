#include "platform/rename_without_replacing.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/file_calls.h"
#include "platform/os_error.h"

namespace glimbra::platform {

namespace {

static_assert(EOPNOTSUPP == ENOTSUP, "one test covers both names");

// How renameat2 refuses a flag: EINVAL from the volume (FUSE, NFS, CIFS, ...), ENOSYS from a kernel or a sandbox
// without the call, ENOTSUP from a file system that says so.
bool flag_refused(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// How link says that no second name can be had, while a rename needs none: EPERM from a volume without hard links
// (FAT, exFAT) and for a folder, ENOTSUP or ENOSYS from a FUSE or network file system without the call, EMLINK for a
// file that has as many names as its volume allows. A target that is taken (EEXIST) or on another volume (EXDEV),
// and every other failure, are the rename's own answer.
bool links_refused(int error) { return error == EPERM || error == ENOTSUP || error == ENOSYS || error == EMLINK; }

}  // namespace

std::error_code rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  const FileCalls& calls = file_calls();
  if (calls.rename_no_replace(from.c_str(), to.c_str()) == 0) return {};
  if (!flag_refused(errno)) return last_os_error();
  if (calls.link(from.c_str(), to.c_str()) == 0) {
    if (calls.unlink(from.c_str()) == 0) return {};
    const std::error_code error = last_os_error();
    calls.unlink(to.c_str());
    return error;
  }
  if (!links_refused(errno)) return last_os_error();
  // The look and the rename follow each other with nothing in between, so the time in which another process can
  // take the name unseen is as short as it can be made.
  struct stat there {};
  if (::lstat(to.c_str(), &there) == 0) return os_error(EEXIST);
  if (errno != ENOENT) return last_os_error();
  if (calls.rename(from.c_str(), to.c_str()) != 0) return last_os_error();
  return {};
}

}  // namespace glimbra::platform
