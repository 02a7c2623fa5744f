// Moving files and folders to the user's Trash (the freedesktop Trash: the home Trash, or the Trash folder of the
// item's own volume) from the folder they lie in, held open: never a permanent delete.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <system_error>

namespace glimbra::platform {

// The errors of the user's own Trash folder rather than of the item or its volume: the errno with which that
// folder could not be made, opened or written to (EACCES where it may not be written, ENOTDIR where a plain
// file has its name, ...).
const std::error_category& trash_folder_category();

// The kinds of volume that no Trash serves, told apart so the user hears which one an item is on: the errors of
// no_trash_category().
enum class NoTrashVolume : int {
  memory = 1,  // kept in memory (tmpfs, ramfs)
  subvolume,   // a btrfs subvolume: a file system of its own inside its mount, or mounted by itself
  bind_mount,  // a folder of a volume mounted a second time in another place
};
const std::error_category& no_trash_category();

// Moves the item `name` of the folder open as `folder` (any descriptor of it, O_PATH too; a link at `name` is taken
// as itself), the item of `device` and `inode`, to the Trash: the home Trash when the item is on its volume, else
// the Trash folder of the item's volume. The item is taken out of that folder by a rename, so a link put at the
// folder's path meanwhile changes nothing; another item at the name is not taken (ENOENT), and one put there
// while the rename was on its way is put back. `path` is where the item lies as the user knows it: the Trash
// records it, so that the file manager can put the item back. No Trash folder is made, or left made, on a volume
// where the item then does not go. The error, of the system's category: ENOTSUP when no Trash serves the item (a
// network share, a system volume, a volume whose Trash folder cannot be made or is not safe to use), ENOENT when
// the item is gone, else the errno of the step that failed (EACCES, EROFS, ENOSPC, ...); of no_trash_category()
// when no Trash serves it because of the kind of volume it is on; of trash_folder_category() when the user's Trash
// folder is what failed.
std::error_code trash_item_at(int folder, const char* name, const char* path, dev_t device, ino_t inode);

// What a move of the item `name` of the folder open as `folder` (recorded as lying at `path`) to the Trash left
// there when its process ended before the item went: the item is still in its folder. In each Trash folder that
// could have taken it (none is made), a record of that place made at `since_ns` (the wall clock's nanoseconds) or
// later, under a name the move takes, goes with the empty item of its own that held the record's name among the
// Trash's items (an empty file, or an empty folder when `folder_item`, made since then: may_be_held_item in
// rename_without_replacing.h); so does such a record whose name there holds nothing. Any other item at such a
// name stays, with its record.
void clear_held_trash_names(int folder, const char* name, const char* path, bool folder_item, std::int64_t since_ns);

// True for the file-system types (statfs f_type) of network shares: NFS, SMB/CIFS, AFS, Coda, Ceph, 9P, NCP.
bool is_network_file_system_type(long type);

}  // namespace glimbra::platform
