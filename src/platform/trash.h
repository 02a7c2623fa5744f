// Moving files and folders to the user's Trash (the freedesktop Trash, through GIO): never a permanent delete.
#pragma once

namespace glimbra::platform {

// Moves the item (links not followed) to the Trash of its volume. Items on network file systems are refused
// with ENOTSUP before GIO is asked, as is every item that GIO has no Trash for. On failure: -1 with errno set
// to the closest errno of GIO's error (ENOENT, EACCES, EBUSY, ENOTSUP, ECANCELED, ENOSPC, EROFS, ...; EIO for
// errors without one).
int trash_with_gio(const char* path);

// True for the file-system types (statfs f_type) of network shares: NFS, SMB/CIFS, AFS, Coda, Ceph, 9P, NCP.
bool is_network_file_system_type(long type);

}  // namespace glimbra::platform
