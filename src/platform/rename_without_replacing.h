// Renaming a file or folder without ever putting it in place of another item, on any volume: the one way the
// program gives an item a name that may be taken (a move, a capture's or a project's rename, a kept copy, the
// Trash).
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace glimbra::platform {

// Renames `from` to `to` unless an item (a link too) has that name: EEXIST then, and nothing changes. The kernel's
// no-replace rename where the volume offers it; where it refuses the flag, a second name made with a hard link and
// the old name removed, which never replaces either; where the volume has no links as well (FAT and exFAT through
// FUSE, many network and cloud mounts) or the item can have none (a folder), the name is taken first with an empty
// file or folder of our own, made as any program makes a new item, and the plain rename replaces only that; only a
// program that writes into it meanwhile without asking for a new file loses what it wrote. Where such a rename will
// not replace our own item either, and for other items than files and folders, a look that the name is free just
// before a plain rename, as file managers do: only there can an item that takes the name in between be replaced.
// On a case-insensitive volume, a name that differs from the old one only in case is the item's own, not taken: the
// item goes by a free hidden name to the new spelling. Every call goes through the file calls in force
// (file_calls.h). EXDEV when `to` lies on another volume; else the errno of the step that failed.
std::error_code rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// An item brought back in sight: renamed to `to` without replacing, or where that is taken, to the first free of
// "{stem} 2{.ext}" .. "{stem} 99{.ext}" beside it ("b 2.png", "Proj1 2"), as a copy that finds its name taken is
// named. EEXIST when every name is taken; else the error of the last try.
std::error_code rename_to_a_free_name(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the item at `path` may be the empty item with which rename_without_replacing held that name, left by a
// process that ended before the plain rename onto it: an empty file, or an empty folder when `folder`, made at
// `since_ns` (the wall clock's nanoseconds) or later as far as the volume's times tell. Nothing tells it from an
// empty item that another program made there since: the caller knows which names a step of its own held and since
// when.
bool may_be_held_item(const std::filesystem::path& path, bool folder, std::int64_t since_ns);

// Removes the item at `path` while it may be such an item (may_be_held_item): true when it went.
bool remove_held_item(const std::filesystem::path& path, bool folder, std::int64_t since_ns);

}  // namespace glimbra::platform
