#include "platform/trash.h"

#include <gio/gio.h>
#include <sys/vfs.h>

#include <cerrno>

namespace glimbra::platform {

namespace {

int errno_of(const GError* error) {
  if (error == nullptr || error->domain != G_IO_ERROR) return EIO;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND:
      return ENOENT;
    case G_IO_ERROR_PERMISSION_DENIED:
      return EACCES;
    case G_IO_ERROR_BUSY:
      return EBUSY;
    case G_IO_ERROR_NOT_SUPPORTED:
      return ENOTSUP;
    case G_IO_ERROR_CANCELLED:
      return ECANCELED;
    case G_IO_ERROR_NO_SPACE:
      return ENOSPC;
    case G_IO_ERROR_READ_ONLY:
      return EROFS;
    case G_IO_ERROR_FILENAME_TOO_LONG:
      return ENAMETOOLONG;
    case G_IO_ERROR_NOT_DIRECTORY:
      return ENOTDIR;
    case G_IO_ERROR_TOO_MANY_LINKS:
      return ELOOP;
    case G_IO_ERROR_EXISTS:
      return EEXIST;
    case G_IO_ERROR_INVALID_FILENAME:
      return EINVAL;
    default:
      return EIO;
  }
}

}  // namespace

bool is_network_file_system_type(long type) {
  switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x00C36400:  // Ceph
    case 0x01021997:  // 9P
    case 0x564C:      // NCP
      return true;
    default:
      return false;
  }
}

int trash_with_gio(const char* path) {
  struct statfs volume {};
  if (::statfs(path, &volume) == 0 && is_network_file_system_type(static_cast<long>(volume.f_type))) {
    errno = ENOTSUP;
    return -1;
  }
  GFile* file = g_file_new_for_path(path);
  GError* error = nullptr;
  const gboolean trashed = g_file_trash(file, nullptr, &error);
  g_object_unref(file);
  if (trashed) return 0;
  const int code = errno_of(error);
  g_clear_error(&error);
  errno = code;
  return -1;
}

}  // namespace glimbra::platform
