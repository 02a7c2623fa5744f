// Moving files and folders to the user's Trash (the freedesktop Trash: the home Trash, or the Trash folder of the
// item's own volume) from the folder they lie in, held open: never a permanent delete.
#pragma once

namespace glimbra::platform {

// Moves the item `name` of the folder open as `folder` (any descriptor of it, O_PATH too; a link at `name` is taken
// as itself) to the Trash: the home Trash when the item is on its volume, else the Trash folder of the item's
// volume. The item is taken out of that folder by a rename, so a link put at the folder's path meanwhile changes
// nothing. `path` is where the item lies as the user knows it: the Trash records it, so that the file manager can
// put the item back. 0, or -1 with errno set: ENOTSUP when no Trash serves the item (a network share, a system
// volume, a Trash folder that cannot be made or is not safe to use), ENOENT when the item is gone, else the errno
// of the step that failed (EACCES, EROFS, ENOSPC, ...).
int trash_item_at(int folder, const char* name, const char* path);

// True for the file-system types (statfs f_type) of network shares: NFS, SMB/CIFS, AFS, Coda, Ceph, 9P, NCP.
bool is_network_file_system_type(long type);

}  // namespace glimbra::platform
