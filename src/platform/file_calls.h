// The file system calls that the store files and the capture file operations go through, replaceable so
// tests can make them fail in ways that chmod cannot (the tests run as root): EACCES, EBUSY, ENOSPC, a failed
// fsync, rename, unlink or move to the Trash, a file open for writing elsewhere, a writer at work while a copy waits.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <filesystem>
#include <functional>
#include <system_error>

namespace glimbra::platform {

// Each call has the POSIX meaning, -1 with errno set on failure; the Trash, which is no system call, answers
// with its error.
struct FileCalls {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* buffer, size_t size)> read;
  std::function<ssize_t(int fd, const void* buffer, size_t size)> write;
  std::function<ssize_t(int fd, const struct iovec* pieces, int count)> writev;
  std::function<int(int fd)> fsync;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
  // renameat2 with RENAME_NOREPLACE and nothing more: EEXIST when the target exists; EINVAL, ENOSYS or ENOTSUP
  // where the volume or the kernel refuses the flag. rename_without_replacing (rename_without_replacing.h) is the
  // rename that never replaces on every volume; it calls this, link, open, mkdir, unlink, rmdir and rename as the
  // volume allows.
  std::function<int(const char* from, const char* to)> rename_no_replace;
  // A second name for an existing file (a hard link).
  std::function<int(const char* existing, const char* name)> link;
  std::function<int(const char* path, mode_t mode)> mkdir;
  std::function<int(const char* path)> unlink;
  std::function<int(const char* path)> rmdir;
  // Moves the file or folder `name` of the open folder `folder`, the item of that device and inode, to the user's
  // Trash (never deletes it), recording `path` as where it lay (trash_item_at): no error, or why not (ENOENT,
  // EACCES, EBUSY, ENOTSUP where no Trash serves the item, an error of the user's Trash folder, ...).
  std::function<std::error_code(int folder, const char* name, const char* path, dev_t device, ino_t inode)> trash;
  // Takes a read lease on a descriptor opened for reading (take_read_lease): EAGAIN while another process has
  // the file open for writing.
  std::function<int(int fd)> read_lease;
  // Waits at most `timeout_ms` for the file open at `fd` to be written to or changed (await_file_change); it may
  // return sooner, so the caller looks at the file again.
  std::function<void(int fd, int timeout_ms)> await_change;
};

// Makes a rename in `folder` durable (an empty path is the current folder). File systems that cannot sync a
// folder say EINVAL; that is no error.
std::error_code sync_folder(const std::filesystem::path& folder);

// The calls of the operating system, assembled apart from the seam (system_file_calls.cpp).
const FileCalls& system_file_calls();

// The calls in force: the system's, unless a test replaced them.
const FileCalls& file_calls();

// Puts other calls in force for its lifetime (tests only). Another thread may still be inside one of them when
// the scope ends, so the calls themselves are kept until the process ends.
class ScopedFileCalls {
 public:
  explicit ScopedFileCalls(FileCalls calls);
  ~ScopedFileCalls();
  ScopedFileCalls(const ScopedFileCalls&) = delete;
  ScopedFileCalls& operator=(const ScopedFileCalls&) = delete;

 private:
  const FileCalls* calls_;
  const FileCalls* previous_;
};

}  // namespace glimbra::platform
