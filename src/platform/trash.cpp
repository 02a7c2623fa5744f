#include "platform/trash.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixmounts.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/descriptor.h"
#include "platform/folder_volume.h"
#include "platform/known_folders.h"

namespace glimbra::platform {

namespace {

namespace fs = std::filesystem;

// How many names "shot.png", "shot.2.png", ... are tried before the Trash counts as full of that name.
constexpr int kMostNames = 100000;
constexpr const char* kRecordEnding = ".trashinfo";

// A Trash folder, by its two halves: the items, and a record of where each came from.
struct TrashFolder {
  Descriptor files;
  Descriptor info;
};

// The errno for a Trash folder that cannot be made or used: what the volume says when it is full, read-only or
// failing, since that is worth telling; otherwise there is no Trash for the item here.
int no_trash(int error) {
  return error == EROFS || error == ENOSPC || error == EDQUOT || error == EIO ? error : ENOTSUP;
}

// The folder `name` in `parent`, made (for this user only) when missing, and opened without following a link at
// its name.
Descriptor folder_in(int parent, const char* name) {
  if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return Descriptor();
  return Descriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The halves of the Trash folder `trash`; none with errno set.
std::optional<TrashFolder> halves_of(const Descriptor& trash) {
  Descriptor files = folder_in(trash.get(), "files");
  if (!files) return std::nullopt;
  Descriptor info = folder_in(trash.get(), "info");
  if (!info) return std::nullopt;
  return TrashFolder{std::move(files), std::move(info)};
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

// The home Trash, made when missing. It is the user's own, reached as the desktop reaches it, link or not.
std::optional<TrashFolder> open_home_trash(const fs::path& trash, int& error) {
  std::error_code ignored;
  fs::create_directories(trash.parent_path(), ignored);
  if (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST) {
    error = no_trash(errno);
    return std::nullopt;
  }
  const Descriptor folder(::open(trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::optional<TrashFolder> halves = folder ? halves_of(folder) : std::nullopt;
  if (!halves) error = no_trash(errno);
  return halves;
}

// The Trash folder of the volume whose root is open as `top`: `.Trash/<uid>` when the administrator made a shared
// `.Trash` (a folder, not a link, with the sticky bit set), else `.Trash-<uid>`. Either must be this user's own
// folder, not a link: anyone may write at a volume's root.
std::optional<TrashFolder> open_volume_trash(int top, int& error) {
  const std::string uid = std::to_string(::getuid());
  const Descriptor shared(::openat(top, ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat shared_info {};
  if (shared && ::fstat(shared.get(), &shared_info) == 0 && (shared_info.st_mode & S_ISVTX) != 0) {
    const Descriptor mine = folder_in(shared.get(), uid.c_str());
    if (is_this_users_folder(mine)) {
      if (auto halves = halves_of(mine)) return halves;
    }
  }
  const Descriptor mine = folder_in(top, (".Trash-" + uid).c_str());
  if (!mine) {
    error = no_trash(errno);
    return std::nullopt;
  }
  if (!is_this_users_folder(mine)) {
    error = ENOTSUP;
    return std::nullopt;
  }
  std::optional<TrashFolder> halves = halves_of(mine);
  if (!halves) error = no_trash(errno);
  return halves;
}

// Where the open folder `fd` is now, as the kernel names it; empty when it cannot tell.
std::string path_of(int fd) {
  char target[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t size = ::readlink(link.c_str(), target, sizeof(target) - 1);
  if (size <= 0 || target[0] != '/') return {};
  return std::string(target, static_cast<size_t>(size));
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
  const std::string real = path_of(folder);
  if (!real.empty()) {
    if (auto relative = below(fs::path(real) / name, top)) return *relative;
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
  const std::string suffix = nth == 1 ? std::string() : "." + std::to_string(nth);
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

bool write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<size_t>(wrote);
  }
  return true;
}

// renameat2 without replacing. Where the file system refuses the flag, a look first: the item may be a folder,
// which cannot be hard-linked.
int rename_no_replace(int from_folder, const char* from, int to_folder, const char* to) {
  if (::renameat2(from_folder, from, to_folder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  struct stat there {};
  if (::fstatat(to_folder, to, &there, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(from_folder, from, to_folder, to);
}

// Records where the item came from under a name of its own in the Trash, then moves the item in under that name:
// the record first, so that an item in the Trash always has one. 0 or the errno.
int put_in(const TrashFolder& trash, int folder, const char* name, const std::string& place) {
  const std::string record = "[Trash Info]\nPath=" + escaped(place) + "\nDeletionDate=" + deletion_date() + "\n";
  for (int nth = 1; nth <= kMostNames; ++nth) {
    const std::string taken = name_in_trash(name, nth);
    const std::string record_name = taken + kRecordEnding;
    const int fd =
        ::openat(trash.info.get(), record_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    const bool written = write_all(fd, record);
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename_no_replace(folder, name, trash.files.get(), taken.c_str()) == 0) return 0;
    if (error == 0) error = errno;
    ::unlinkat(trash.info.get(), record_name.c_str(), 0);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

int trash_or_error(int folder, const char* name, const char* path) {
  struct stat item {};
  if (::fstatat(folder, name, &item, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  struct statfs volume {};
  if (::fstatfs(folder, &volume) == 0 && is_network_file_system_type(static_cast<long>(volume.f_type))) return ENOTSUP;
  std::error_code ignored;
  const fs::path place = fs::absolute(path, ignored).lexically_normal();

  const auto home = home_trash_path();
  if (home && home_trash_device(*home) == item.st_dev) {
    int error = 0;
    const auto trash = open_home_trash(*home, error);
    if (!trash) return error;
    error = put_in(*trash, folder, name, place.string());
    // The same device on another mount (a bind mount): the volume's own Trash takes it.
    if (error != EXDEV) return error;
  }

  const Descriptor top(open_mount_root(folder));
  if (!top) return no_trash(errno);
  const std::string mount_point = path_of(top.get());
  if (mount_point.empty() || is_system_volume(mount_point)) return ENOTSUP;
  int error = 0;
  const auto trash = open_volume_trash(top.get(), error);
  if (!trash) return error;
  error = put_in(*trash, folder, name, place_on_volume(place, mount_point, folder, name));
  return error == EXDEV ? ENOTSUP : error;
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

int trash_item_at(int folder, const char* name, const char* path) {
  const int error = trash_or_error(folder, name, path);
  if (error == 0) return 0;
  errno = error;
  return -1;
}

}  // namespace glimbra::platform
