#include "platform/trash.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/descriptor.h"
#include "platform/descriptor_path.h"
#include "platform/file_calls.h"
#include "platform/file_stamp.h"
#include "platform/folder_volume.h"
#include "platform/known_folders.h"
#include "platform/mount_table.h"
#include "platform/os_error.h"
#include "platform/rename_without_replacing.h"
#include "platform/write_all.h"

namespace glimbra::platform {

namespace {

namespace fs = std::filesystem;

// How many names "shot.png", "shot.2.png", ... are tried before the Trash counts as full of that name.
constexpr int kMostNames = 100000;
constexpr const char* kRecordEnding = ".trashinfo";

class TrashFolderCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "trash folder"; }
  std::string message(int error) const override { return os_error_text(error); }
};

class NoTrashCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "no trash"; }
  std::string message(int kind) const override {
    switch (static_cast<NoTrashVolume>(kind)) {
      case NoTrashVolume::memory:
        return "no Trash on a volume kept in memory";
      case NoTrashVolume::subvolume:
        return "no Trash on a btrfs subvolume";
      case NoTrashVolume::bind_mount:
        return "no Trash on a folder mounted in another place";
    }
    return "no Trash here";
  }
};

bool is_volume_error(int error) { return error == EROFS || error == ENOSPC || error == EDQUOT || error == EIO; }

// A Trash folder that cannot be made or used: a volume that is full, read-only or failing says so itself; anything
// else is the Trash folder's own fault.
std::error_code trash_folder_error(int error) {
  return is_volume_error(error) ? os_error(error) : std::error_code(error, trash_folder_category());
}

// No Trash for the item on its volume: what the volume says when it is full, read-only or failing, since that is
// worth telling; otherwise there is no Trash for the item here.
std::error_code no_trash(int error) { return os_error(is_volume_error(error) ? error : ENOTSUP); }

// A Trash folder, by its two halves, the items and a record of where each came from, with the folder that holds
// them and the shared `.Trash` it may lie in. What this call made of it on a volume (each folder by its parent and
// name, outermost first) is taken away again when the item does not go, so that the volume is left as it was.
struct TrashFolder {
  Descriptor shared;
  Descriptor trash;
  Descriptor files;
  Descriptor info;
  std::vector<std::pair<int, std::string>> made;

  void unmake() {
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) {
      ::unlinkat(folder->first, folder->second.c_str(), AT_REMOVEDIR);
    }
    made.clear();
  }
};

// The folder `name` in `parent`, made (for this user only) when missing and noted in `made`, and opened without
// following a link at its name; errno set when it cannot be.
Descriptor folder_in(int parent, const char* name, std::vector<std::pair<int, std::string>>* made) {
  if (::mkdirat(parent, name, 0700) == 0) {
    if (made != nullptr) made->emplace_back(parent, name);
  } else if (errno != EEXIST) {
    return Descriptor();
  }
  return Descriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Opens (and makes) the halves of `folder.trash`, noting what it made when `note` is set; errno set on failure.
bool open_halves(TrashFolder& folder, bool note) {
  folder.files = folder_in(folder.trash.get(), "files", note ? &folder.made : nullptr);
  if (!folder.files) return false;
  folder.info = folder_in(folder.trash.get(), "info", note ? &folder.made : nullptr);
  return static_cast<bool>(folder.info);
}

bool is_this_users_folder(const Descriptor& folder) {
  struct stat info {};
  return folder && ::fstat(folder.get(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

std::optional<fs::path> home_trash_path() {
  const auto data = user_data_folder();
  if (!data) return std::nullopt;
  return *data / "Trash";
}

// The device of the home Trash: of its folder, or of the nearest folder above it while it is not made yet.
std::optional<dev_t> home_trash_device(const fs::path& trash) {
  for (fs::path at = trash;; at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) == 0) return info.st_dev;
    if (at == at.parent_path()) return std::nullopt;
  }
}

// The home Trash, made when missing. It is the user's own, reached as the desktop reaches it, link or not, so
// whatever keeps it from being used is the Trash folder's fault.
std::optional<TrashFolder> open_home_trash(const fs::path& trash, std::error_code& error) {
  std::error_code ignored;
  fs::create_directories(trash.parent_path(), ignored);
  if (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) {
    error = trash_folder_error(errno);
    return std::nullopt;
  }
  TrashFolder folder;
  folder.trash = Descriptor(::open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.trash || !open_halves(folder, false)) {
    error = trash_folder_error(errno);
    return std::nullopt;
  }
  return folder;
}

// The Trash folder of the volume whose root is open as `top`: `.Trash/<uid>` when the administrator made a shared
// `.Trash` (a folder, not a link, with the sticky bit set), else `.Trash-<uid>`. Either must be this user's own
// folder, not a link: anyone may write at a volume's root. A root where no Trash folder can be made has no Trash
// (`no_folder_here` tells why); a Trash folder of this user's that cannot be opened or written is the Trash folder's
// fault.
std::optional<TrashFolder> open_volume_trash(int top, const std::function<std::error_code()>& no_folder_here,
                                             std::error_code& error) {
  const std::string uid = std::to_string(::getuid());
  TrashFolder folder;
  folder.shared = Descriptor(::openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat shared_info {};
  if (folder.shared && ::fstat(folder.shared.get(), &shared_info) == 0 && (shared_info.st_mode & S_ISVTX) != 0) {
    folder.trash = folder_in(folder.shared.get(), uid.c_str(), &folder.made);
    if (is_this_users_folder(folder.trash) && open_halves(folder, true)) return folder;
    folder.unmake();
  }

  const std::string own = ".Trash-" + uid;
  if (::mkdirat(top, own.c_str(), 0700) == 0) {
    folder.made.emplace_back(top, own);
  } else if (errno != EEXIST) {
    error = is_volume_error(errno) ? os_error(errno) : no_folder_here();
    return std::nullopt;
  }
  folder.trash = Descriptor(::openat(top, own.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.trash) {
    // A link at the name is refused as unsafe; anything else keeps this user's own Trash folder from being used.
    const int failure = errno;
    struct stat there {};
    const bool link = ::fstatat(top, own.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(there.st_mode);
    error = link ? no_trash(ELOOP) : trash_folder_error(failure);
    folder.unmake();
    return std::nullopt;
  }
  if (!is_this_users_folder(folder.trash)) {
    error = os_error(ENOTSUP);
    return std::nullopt;
  }
  if (!open_halves(folder, true)) {
    error = trash_folder_error(errno);
    folder.unmake();
    return std::nullopt;
  }
  return folder;
}

// Volumes of the system itself (the root, /tmp, /dev/shm, tmpfs and other kernel file systems), which have no
// Trash of their own, as GLib tells them.
bool is_system_volume(const std::string& mount_point) {
  GUnixMountEntry* mount = g_unix_mount_at(mount_point.c_str(), nullptr);
  if (mount == nullptr) return false;
  const bool internal = g_unix_mount_is_system_internal(mount) != FALSE;
  g_unix_mount_free(mount);
  return internal;
}

// The file system type (statfs f_type) of the item `name` of the folder `folder` itself, a link at its name not
// followed; 0 when it cannot be read.
unsigned long file_system_type_of(int folder, const char* name) {
  const Descriptor item(::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct statfs volume {};
  if (!item || ::fstatfs(item.get(), &volume) != 0) return 0;
  return static_cast<unsigned long>(volume.f_type) & 0xFFFFFFFFul;
}

// Whether the mount whose root is open as `top` shows its file system from the file system's own root (not a folder
// of it, as a bind mount or a btrfs subvolume mounted by itself does); true when it cannot tell.
bool mounted_from_its_root(int top) {
  const std::optional<Mount> mount = mount_holding(top);
  return !mount || mount->root == "/";
}

// The inode number of the root folder of every btrfs subvolume (BTRFS_FIRST_FREE_OBJECTID).
constexpr ino_t kBtrfsSubvolumeRoot = 256;

// No Trash serves the item `name` of the folder `folder` (`item`), on the mount whose root is open as `top`
// (`top_info`): the kind of volume it is on when that is the reason (kept in memory; a btrfs subvolume, of a file
// system of its own inside the mount or mounted by itself; a folder mounted a second time in another place), else
// ENOTSUP.
std::error_code no_trash_on(int folder, const char* name, int top, const struct stat& top_info,
                            const struct stat& item) {
  const auto kind = [](NoTrashVolume volume) { return std::error_code(static_cast<int>(volume), no_trash_category()); };
  const unsigned long type = file_system_type_of(folder, name);
  if (type == TMPFS_MAGIC || type == RAMFS_MAGIC) return kind(NoTrashVolume::memory);
  const bool btrfs = type == BTRFS_SUPER_MAGIC;
  if (btrfs && top_info.st_dev != item.st_dev) return kind(NoTrashVolume::subvolume);
  if (mounted_from_its_root(top)) return os_error(ENOTSUP);
  return kind(btrfs && top_info.st_ino == kBtrfsSubvolumeRoot ? NoTrashVolume::subvolume : NoTrashVolume::bind_mount);
}

// `path` from `top` when it lies below it; none otherwise.
std::optional<std::string> below(const fs::path& path, const std::string& top) {
  const fs::path relative = path.lexically_relative(top);
  if (relative.empty() || relative == "." || *relative.begin() == "..") return std::nullopt;
  return relative.string();
}

// The original place a record in a volume's Trash holds: from the volume's mount point, so that it still holds
// when the volume is mounted elsewhere. The path as given when it lies below the mount point, else where the item
// really lies; in full when neither does.
std::string place_on_volume(const fs::path& path, const std::string& top, int folder, const char* name) {
  if (auto relative = below(path, top)) return *relative;
  const fs::path real = current_path_of(folder);
  if (!real.empty()) {
    if (auto relative = below(real / name, top)) return *relative;
  }
  return path.string();
}

std::string escaped(const std::string& path) {
  char* escaped = g_uri_escape_string(path.c_str(), "/", FALSE);
  std::string text(escaped);
  g_free(escaped);
  return text;
}

std::string deletion_date() {
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The name the item takes in the Trash at the nth try: its own, then "shot.2.png", "shot.3.png", ...; shortened
// (at a character's start) so that the record's name, ".trashinfo" added, still fits in a folder entry.
std::string name_in_trash(const std::string& name, int nth) {
  const size_t longest = NAME_MAX - std::strlen(kRecordEnding);
  std::string suffix;
  if (nth != 1) {
    // Appended rather than added to a literal, which GCC 12 takes for a copy of overlapping bytes when optimising.
    suffix = ".";
    suffix += std::to_string(nth);
  }
  const size_t dot = name.rfind('.');
  std::string stem = name, extension;
  if (dot != std::string::npos && dot != 0 && name.size() - dot + suffix.size() < longest / 2) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  size_t room = longest - suffix.size() - extension.size();
  if (stem.size() > room) {
    while (room > 0 && (static_cast<unsigned char>(stem[room]) & 0xC0) == 0x80) --room;
    stem.resize(room);
  }
  return stem + suffix + extension;
}

// Renames the item `from` of the open folder `from_folder` to `to` of `to_folder` without replacing anything there,
// reached through the folders held, whatever lies at their paths now.
std::error_code rename_between(int from_folder, const char* from, int to_folder, const char* to) {
  return rename_without_replacing(descriptor_path(from_folder) / from, descriptor_path(to_folder) / to);
}

// Whether `name` of the folder `folder` is the item `item` (by device and inode), a link there not followed.
bool is_item(int folder, const char* name, const struct stat& item) {
  struct stat there {};
  return ::fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) == 0 && there.st_dev == item.st_dev &&
         there.st_ino == item.st_ino;
}

// Why the rename into the Trash failed: the Trash folder's fault when its items' half may not be written to, or
// when "not found" is said of that half, which was taken away (nothing can be made in a removed folder); else the
// item's own: "not found" of the item is its name empty at that moment, whatever a writer that replaces the file
// has put there since.
std::error_code rename_error(int error, const TrashFolder& trash) {
  if (error == EACCES || error == EPERM) {
    if (::faccessat(trash.files.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) return trash_folder_error(error);
  } else if (error == ENOENT || error == ENOTDIR) {
    struct stat files {};
    const bool removed = ::fstat(trash.files.get(), &files) == 0 && files.st_nlink == 0;
    return removed ? trash_folder_error(error) : os_error(ENOENT);
  }
  return os_error(error);
}

// Records where the item came from under a name of its own in the Trash, then moves the item in under that name:
// the record first, so that an item in the Trash always has one. The record is made and taken away through the file
// calls in force, as the item is moved, so that a process that ends midway leaves both as they are.
std::error_code put_in(const TrashFolder& trash, int folder, const char* name, const struct stat& item,
                       const std::string& place) {
  const FileCalls& calls = file_calls();
  const std::string record = "[Trash Info]\nPath=" + escaped(place) + "\nDeletionDate=" + deletion_date() + "\n";
  const fs::path records = descriptor_path(trash.info.get());
  for (int nth = 1; nth <= kMostNames; ++nth) {
    const std::string taken = name_in_trash(name, nth);
    const fs::path record_path = records / (taken + kRecordEnding);
    const int fd = calls.open(record_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return trash_folder_error(errno);
    }
    std::error_code written = write_all(fd, record);
    if (calls.close(fd) != 0 && !written) written = last_os_error();
    if (written) {
      calls.unlink(record_path.c_str());
      return trash_folder_error(written.value());
    }
    const std::error_code moved = rename_between(folder, name, trash.files.get(), taken.c_str());
    if (!moved) {
      if (is_item(trash.files.get(), taken.c_str(), item)) return {};
      // Another item took the name while the rename was on its way (a writer that replaces the file by a new one):
      // only the item listed goes, so that one comes back, to its name or, where the writer has put a newer one
      // there since, beside it; the item listed is gone.
      if (!rename_to_a_free_name(descriptor_path(trash.files.get()) / taken, descriptor_path(folder) / name)) {
        calls.unlink(record_path.c_str());
      }
      return os_error(ENOENT);
    }
    calls.unlink(record_path.c_str());
    if (moved != std::errc::file_exists) return rename_error(moved.value(), trash);
  }
  return os_error(EEXIST);
}

bool is_cross_device(const std::error_code& error) { return error == os_error(EXDEV); }

// A Trash folder as it is, with both its halves, none of it made here: none where a part is missing, is a link or
// (unless `reached_by_path`, as the home Trash is reached, link or not) is no folder of this user's own.
std::optional<TrashFolder> existing_trash(int parent, const char* name, bool reached_by_path) {
  TrashFolder folder;
  folder.trash =
      Descriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (reached_by_path ? 0 : O_NOFOLLOW)));
  if (!folder.trash || (!reached_by_path && !is_this_users_folder(folder.trash))) return std::nullopt;
  folder.files = Descriptor(::openat(folder.trash.get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  folder.info = Descriptor(::openat(folder.trash.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.files || !folder.info) return std::nullopt;
  return folder;
}

// Whether the record `record_name` among the Trash's records holds `line`; a record is a few lines, so more than
// this is not one of the program's own.
bool record_holds(int info, const std::string& record_name, const std::string& line) {
  constexpr std::size_t kLongestRecord = 64 * 1024;
  const Descriptor fd(::openat(info, record_name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return false;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while (text.size() < kLongestRecord && (got = ::read(fd.get(), buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  return text.find(line) != std::string::npos;
}

// The records of `place` in `trash` made since `since_ns` under the names put_in takes in turn for `name`, and the
// empty items of its own that held their names (clear_held_trash_names).
void clear_held_names(const TrashFolder& trash, const char* name, const std::string& place, bool folder_item,
                      std::int64_t since_ns) {
  const std::string line = "\nPath=" + escaped(place) + "\n";
  const fs::path files = descriptor_path(trash.files.get());
  for (int nth = 1; nth <= kMostNames; ++nth) {
    const std::string taken = name_in_trash(name, nth);
    const std::string record_name = taken + kRecordEnding;
    struct stat record {};
    struct stat item {};
    const bool recorded = ::fstatat(trash.info.get(), record_name.c_str(), &record, AT_SYMLINK_NOFOLLOW) == 0;
    const bool held = ::fstatat(trash.files.get(), taken.c_str(), &item, AT_SYMLINK_NOFOLLOW) == 0;
    // put_in takes the first name whose record and item are both free: it took none after that.
    if (!recorded && !held) return;
    if (!recorded || !S_ISREG(record.st_mode) || !may_be_made_since(stamp_of_stat(record), since_ns) ||
        !record_holds(trash.info.get(), record_name, line)) {
      continue;
    }
    // The item first, so that an item in the Trash always has its record.
    if (!held || remove_held_item(files / taken, folder_item, since_ns)) {
      ::unlinkat(trash.info.get(), record_name.c_str(), 0);
    }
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

const std::error_category& trash_folder_category() {
  static const TrashFolderCategory category;
  return category;
}

const std::error_category& no_trash_category() {
  static const NoTrashCategory category;
  return category;
}

std::error_code trash_item_at(int folder, const char* name, const char* path, dev_t device, ino_t inode) {
  struct stat item {};
  if (::fstatat(folder, name, &item, AT_SYMLINK_NOFOLLOW) != 0) return last_os_error();
  if (item.st_dev != device || item.st_ino != inode) return os_error(ENOENT);
  struct statfs volume {};
  if (::fstatfs(folder, &volume) == 0 && is_network_file_system_type(static_cast<long>(volume.f_type))) {
    return os_error(ENOTSUP);
  }
  std::error_code ignored;
  const fs::path place = fs::absolute(path, ignored).lexically_normal();

  const auto home = home_trash_path();
  if (home && home_trash_device(*home) == item.st_dev) {
    std::error_code error;
    const auto trash = open_home_trash(*home, error);
    if (!trash) return error;
    error = put_in(*trash, folder, name, item, place.string());
    // The same device on another mount (a bind mount): the volume's own Trash takes it.
    if (!is_cross_device(error)) return error;
  }

  const Descriptor top(open_mount_root(folder));
  if (!top) return no_trash(errno);
  // Only what a rename can bring into the volume's Trash goes there: an item of another file system inside the
  // mount (a btrfs subvolume) has no Trash there, and nothing is made for it.
  struct stat top_info {};
  if (::fstat(top.get(), &top_info) != 0) return no_trash(errno);
  const std::string mount_point = current_path_of(top.get());
  const auto no_trash_here = [&] { return no_trash_on(folder, name, top.get(), top_info, item); };
  if (top_info.st_dev != item.st_dev || mount_point.empty() || is_system_volume(mount_point)) return no_trash_here();
  std::error_code error;
  auto trash = open_volume_trash(top.get(), no_trash_here, error);
  if (!trash) return error;
  error = put_in(*trash, folder, name, item, place_on_volume(place, mount_point, folder, name));
  if (error) trash->unmake();
  return is_cross_device(error) ? os_error(ENOTSUP) : error;
}

void clear_held_trash_names(int folder, const char* name, const char* path, bool folder_item, std::int64_t since_ns) {
  struct stat item {};
  if (::fstatat(folder, name, &item, AT_SYMLINK_NOFOLLOW) != 0) return;
  std::error_code ignored;
  const fs::path place = fs::absolute(path, ignored).lexically_normal();
  const auto clear = [&](const std::optional<TrashFolder>& trash, const std::string& recorded_place) {
    if (trash) clear_held_names(*trash, name, recorded_place, folder_item, since_ns);
  };
  // Where trash_item_at looks: the home Trash for an item on its volume, and the Trash folders of the item's volume.
  if (const auto home = home_trash_path(); home && home_trash_device(*home) == item.st_dev) {
    clear(existing_trash(AT_FDCWD, home->c_str(), true), place.string());
  }
  const Descriptor top(open_mount_root(folder));
  const std::string mount_point = top ? current_path_of(top.get()).string() : std::string();
  if (mount_point.empty()) return;
  const std::string on_volume = place_on_volume(place, mount_point, folder, name);
  const std::string uid = std::to_string(::getuid());
  const Descriptor shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat shared_info {};
  if (shared && ::fstat(shared.get(), &shared_info) == 0 && (shared_info.st_mode & S_ISVTX) != 0) {
    clear(existing_trash(shared.get(), uid.c_str(), false), on_volume);
  }
  clear(existing_trash(top.get(), (".Trash-" + uid).c_str(), false), on_volume);
}

}  // namespace glimbra::platform
