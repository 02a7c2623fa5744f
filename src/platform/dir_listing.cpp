/*
 * Lists a folder in two passes: readdir gathers the names, then one statx per name, relative to
 * the open folder, fills each entry. Large folders use helper threads for the second pass.
 * KnownFileIds merges ids from earlier listings, sorted by inode, so find can spare handle reads.
 */
#include "platform/dir_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/file_ids.h"
#include "platform/mount_root.h"
#include "platform/threads.h"

namespace glimbra::platform {

namespace {

EntryKind kind_of(uint16_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return EntryKind::file;
    case S_IFDIR:
      return EntryKind::folder;
    case S_IFLNK:
      return EntryKind::symlink;
    default:
      return EntryKind::other;
  }
}

constexpr unsigned kStatxMask =
    kMountRootStatxMask | STATX_NLINK | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_CTIME | STATX_BTIME;

// A second thread needs at least 1024 names (1024/512 = 2) and a max_threads of at least 2.
constexpr size_t kEntriesPerThread = 512;

}  // namespace

int64_t unix_time_to_millis(int64_t seconds, uint32_t nanoseconds) {
  // The 128-bit sum cannot overflow, and the division truncates toward zero: (-1 s, 500000000 ns)
  // gives -500000000 ns, which is -500 ms.
  const __int128 total_ns = static_cast<__int128>(seconds) * 1'000'000'000 + nanoseconds;
  return static_cast<int64_t>(total_ns / 1'000'000);
}

namespace {

int64_t nanoseconds(const statx_timestamp& t) { return t.tv_sec * 1'000'000'000 + t.tv_nsec; }

// `folder` is the listed folder as statx saw it, which tells the entries that are mount roots.
bool read_entry(int dir_fd, const struct statx& folder, std::string& name, FileIdFilter wants_file_id,
                const KnownFileIds* known, DirectoryEntry& e) {
  struct statx sx {};
  // A symlink is described itself, not its target, and an automount point is not triggered.
  if (::statx(dir_fd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT, kStatxMask, &sx) !=
      0) {
    // A failed statx, such as for an entry removed since readdir, leaves the entry out; its name
    // stays in names.
    return false;
  }
  e.kind = kind_of(sx.stx_mode);
  e.is_mount_root = is_mount_root(sx, folder);
  e.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  e.inode = sx.stx_ino;
  e.links = sx.stx_nlink;
  e.size = static_cast<int64_t>(sx.stx_size);
  // statx counts blocks in 512-byte units whatever the file system's block size.
  e.allocated_size = static_cast<int64_t>(sx.stx_blocks) * 512;
  e.modified_at = unix_time_to_millis(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
  e.modified_ns = nanoseconds(sx.stx_mtime);
  e.changed_ns = nanoseconds(sx.stx_ctime);
  // Without a birth time, created_at stays 0 and birth_ns stays empty, which also keeps the entry
  // out of KnownFileIds.
  if (sx.stx_mask & STATX_BTIME) {
    e.created_at = unix_time_to_millis(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
    e.birth_ns = nanoseconds(sx.stx_btime);
  }
  if (wants_file_id != nullptr && wants_file_id(name, e.kind)) {
    // A matching known id spares the handle read; file_id_at is asked only when none matches.
    if (known != nullptr) e.file_id = known->find(e);
    if (!e.file_id) e.file_id = file_id_at(dir_fd, name.c_str());
  }
  e.name = std::move(name);
  return true;
}

}  // namespace

FolderStatus probe_folder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return FolderStatus::missing;
  if (!S_ISDIR(st.st_mode)) return FolderStatus::not_a_folder;
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return FolderStatus::unreadable;
  // readdir returns null both at the end and on error, so errno is cleared to tell the two apart.
  errno = 0;
  const int err = ::readdir(dir) == nullptr ? errno : 0;
  ::closedir(dir);
  return err == 0 ? FolderStatus::available : FolderStatus::unreadable;
}

void KnownFileIds::add(const DirectoryEntry& entry) {
  if (!entry.file_id || !entry.birth_ns) return;
  // The first entry with an id and a birth time fixes the device; later entries of other devices
  // are dropped.
  if (!device_) device_ = entry.device;
  if (entry.device != *device_) return;
  known_.push_back(Known{entry.inode, *entry.birth_ns, entry.modified_ns, entry.size, *entry.file_id});
}

void KnownFileIds::seal(std::vector<KnownFileIds>& parts) {
  size_t total = known_.size();
  for (const KnownFileIds& part : parts) total += part.known_.size();
  known_.reserve(total);
  for (KnownFileIds& part : parts) {
    if (!device_) device_ = part.device_;
    // A part of another device is skipped; every part's list is emptied either way.
    if (part.device_ == device_) known_.insert(known_.end(), part.known_.begin(), part.known_.end());
    part.known_ = {};
  }
  // Sorting by inode lets find binary-search; entries sharing an inode stay adjacent, and all of
  // them are checked.
  std::sort(known_.begin(), known_.end(), [](const Known& a, const Known& b) { return a.inode < b.inode; });
}

std::optional<FileId> KnownFileIds::find(const DirectoryEntry& entry) const {
  // An unset device never equals the entry's, so a set that never took an id finds nothing.
  if (!entry.birth_ns || entry.device != device_) return std::nullopt;
  const auto by_inode = [](const Known& k, uint64_t inode) { return k.inode < inode; };
  for (auto it = std::lower_bound(known_.begin(), known_.end(), entry.inode, by_inode);
       it != known_.end() && it->inode == entry.inode; ++it) {
    if (it->birth_ns == *entry.birth_ns && it->modified_ns == entry.modified_ns && it->size == entry.size) {
      return it->id;
    }
  }
  return std::nullopt;
}

ListingResult read_directory_entries(const std::string& path, FileIdFilter wants_file_id, size_t max_threads,
                                     const KnownFileIds* known) {
  ListingResult result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  struct statx folder {};
  // AT_EMPTY_PATH describes the opened folder itself, which is the reference is_mount_root
  // compares each entry with.
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kMountRootStatxMask, &folder) != 0) {
    result.error = errno;
    ::close(fd);
    return result;
  }
  // On success the DIR owns fd and closedir closes it; on failure fd is still ours to close.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    result.error = errno;
    ::close(fd);
    return result;
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (d == nullptr) {
      result.error = errno;
      break;
    }
    if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names.emplace_back(d->d_name);
  }
  if (result.error != 0) {
    ::closedir(dir);
    return result;
  }
  // An entry removed between the two calls is simply not listed.
  std::vector<char> present(names.size());
  std::vector<DirectoryEntry> entries(names.size());
  // Each call writes only the indices of its own range in present and entries, so the threads
  // never write the same element.
  const auto read_entries = [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i)
      present[i] = static_cast<char>(read_entry(fd, folder, names[i], wants_file_id, known, entries[i]));
  };
  // A large folder is read on several threads: the kernel serves the per-entry queries in parallel.
  const size_t threads = std::max<size_t>(1, std::min(max_threads, names.size() / kEntriesPerThread));
  std::vector<std::thread> helpers;
  const size_t chunk = (names.size() + threads - 1) / threads;
  size_t begin = 0;
  for (; threads > 1 && begin + chunk < names.size(); begin += chunk) {
    try {
      helpers.push_back(
          spawn_named_thread("library-list", [&read_entries, begin, chunk] { read_entries(begin, begin + chunk); }));
    } catch (const std::system_error&) {
      // When a thread cannot start, the calling thread reads everything from that chunk onward.
      break;
    }
  }
  read_entries(begin, names.size());
  // The helpers read through fd, so they are joined before closedir closes it.
  for (auto& t : helpers) t.join();
  ::closedir(dir);
  result.entries.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    if (present[i]) result.entries.push_back(std::move(entries[i]));
  }
  return result;
}

std::optional<uint64_t> volume_free_bytes(const std::string& path) {
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) return std::nullopt;
  // f_bavail counts the blocks free to unprivileged users, in units of f_frsize.
  return static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
}

}  // namespace glimbra::platform
