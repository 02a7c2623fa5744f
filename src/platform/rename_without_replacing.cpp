#include "platform/rename_without_replacing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>

#include "platform/file_calls.h"
#include "platform/file_stamp.h"
#include "platform/os_error.h"
#include "platform/random.h"
#include "text/unicode_case.h"

namespace glimbra::platform {

namespace {

namespace fs = std::filesystem;

static_assert(EOPNOTSUPP == ENOTSUP, "one test covers both names");

// How renameat2 refuses a flag: EINVAL from the volume (FUSE, NFS, CIFS, ...), ENOSYS from a kernel or a sandbox
// without the call, ENOTSUP from a file system that says so.
bool flag_refused(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// How link says that no second name can be had, while a rename needs none: EPERM from a volume without hard links
// (FAT, exFAT) and for a folder, ENOTSUP or ENOSYS from a FUSE or network file system without the call, EMLINK for a
// file that has as many names as its volume allows. A target that is taken (EEXIST) or on another volume (EXDEV),
// and every other failure, are the rename's own answer.
bool links_refused(int error) { return error == EPERM || error == ENOTSUP || error == ENOSYS || error == EMLINK; }

// How a rename onto an empty item of our own fails where the volume never puts one item in place of another (EEXIST,
// or EPERM as fusefat answers for a folder), or where another program has put something into our empty folder
// meanwhile (ENOTEMPTY or EEXIST).
bool replacing_refused(int error) { return error == EEXIST || error == EPERM || error == ENOTEMPTY; }

// A look that the name is free just before a plain rename, as file managers do: an item that takes the name in
// between is replaced. The look and the rename follow each other with nothing in between, so that time is as
// short as it can be made.
std::error_code look_then_rename(const fs::path& from, const fs::path& to) {
  struct stat there {};
  if (::lstat(to.c_str(), &there) == 0) return os_error(EEXIST);
  if (errno != ENOENT) return last_os_error();
  if (file_calls().rename(from.c_str(), to.c_str()) != 0) return last_os_error();
  return {};
}

bool is_own_empty_file(const fs::path& path, const struct stat& made) {
  struct stat now {};
  return ::lstat(path.c_str(), &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == made.st_dev &&
         now.st_ino == made.st_ino && now.st_size == 0;
}

// The name is taken first with an empty file of our own, made as any program makes a new file (O_EXCL), so that
// another program creating a file there meanwhile is told the name is taken; the plain rename then replaces only
// that empty file. A program that opens the name without O_EXCL in between writes into our file and loses what it
// wrote: a volume without the no-replace rename and without links leaves nothing better.
std::error_code rename_over_own_file(const fs::path& from, const fs::path& to) {
  const FileCalls& calls = file_calls();
  const int fd = calls.open(to.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return last_os_error();
  struct stat made {};
  const bool known = ::fstat(fd, &made) == 0;
  calls.close(fd);
  if (calls.rename(from.c_str(), to.c_str()) == 0) return {};
  const int refused = errno;
  // Only our own file goes, still empty: one another program has written into or put in its place is theirs.
  if (!known || !is_own_empty_file(to, made) || calls.unlink(to.c_str()) != 0) return os_error(refused);
  if (replacing_refused(refused)) return look_then_rename(from, to);
  return os_error(refused);
}

// The same for a folder, with an empty folder of our own: a plain rename replaces only an empty folder, so one
// another program has put something into meanwhile stays theirs, and the rename fails.
std::error_code rename_over_own_folder(const fs::path& from, const fs::path& to) {
  const FileCalls& calls = file_calls();
  if (calls.mkdir(to.c_str(), 0700) != 0) return last_os_error();
  if (calls.rename(from.c_str(), to.c_str()) == 0) return {};
  const int refused = errno;
  // rmdir removes only an empty folder, ours still.
  if (calls.rmdir(to.c_str()) != 0) return os_error(errno == ENOTEMPTY || errno == EEXIST ? EEXIST : refused);
  if (replacing_refused(refused)) return look_then_rename(from, to);
  return os_error(refused);
}

// A volume without the no-replace rename and without links: the name is taken with an item of our own before the
// plain rename where the source is a file or a folder, and looked at just before it otherwise (a link, ...).
// Where the rename will not replace our own item either (some FUSE file systems), ours goes and the look is made.
std::error_code rename_taking_the_name_first(const fs::path& from, const fs::path& to) {
  struct stat source {};
  if (::lstat(from.c_str(), &source) != 0) return last_os_error();
  if (S_ISREG(source.st_mode)) return rename_over_own_file(from, to);
  if (S_ISDIR(source.st_mode)) return rename_over_own_folder(from, to);
  return look_then_rename(from, to);
}

std::error_code rename_once(const fs::path& from, const fs::path& to) {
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
  return rename_taking_the_name_first(from, to);
}

struct ListedNames {
  bool old_name = false;
  bool new_name = false;
};

// Whether `folder` has entries spelt exactly as the two names, byte for byte; neither where it cannot be read.
ListedNames listed_names(const fs::path& folder, const std::string& old_name, const std::string& new_name) {
  ListedNames listed;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
  if (!entries) return listed;
  while (const dirent* entry = ::readdir(entries.get())) {
    listed.old_name = listed.old_name || old_name == entry->d_name;
    listed.new_name = listed.new_name || new_name == entry->d_name;
  }
  return listed;
}

// Whether the name `to` that was found taken is `from`'s own in other letter case, as a case-insensitive volume
// (FAT, exFAT, a case-folded ext4 folder) finds it: the same folder, names equal but for case, and the folder
// holding `from`'s name as spelt but no entry spelt as `to` (where one is, as a second hard link on a case-sensitive
// volume, the name is taken). Inode numbers cannot tell: FUSE file systems without inode numbers of their own give
// each spelling a number of its own.
bool names_itself_in_other_case(const fs::path& from, const fs::path& to) {
  if (from.parent_path() != to.parent_path()) return false;
  const std::string old_name = from.filename().native(), new_name = to.filename().native();
  if (old_name == new_name || unicode::to_lower(old_name) != unicode::to_lower(new_name)) return false;
  const ListedNames listed = listed_names(from.parent_path(), old_name, new_name);
  return listed.old_name && !listed.new_name;
}

// A rename from one spelling of a name to another on a case-insensitive volume: the kernel takes it for a rename of
// the item onto itself and does nothing when the volume is its own (vfat, exfat, ext4), so the item goes by a free
// hidden name, each step without replacing. Where the new name is still taken then, by another item that the volume
// counts as the same name, the item comes back in sight. Between the two steps the item has the hidden name: a
// process ended right there leaves it under that name.
std::error_code rename_through_free_name(const fs::path& from, const fs::path& to) {
  const fs::path aside = from.parent_path() / (".glimbra-renaming-" + random_hex_token(8));
  if (const std::error_code error = rename_once(from, aside)) return error;
  const std::error_code error = rename_once(aside, to);
  // Under its old name, or, where another item took that name meanwhile (which the volume counts as the new one
  // too), beside it.
  if (error) rename_to_a_free_name(aside, from);
  return error;
}

}  // namespace

std::error_code rename_to_a_free_name(const fs::path& from, const fs::path& to) {
  std::error_code error = rename_once(from, to);
  const std::string stem = to.stem().native(), extension = to.extension().native();
  constexpr int kLastNumber = 99;
  for (int n = 2; n <= kLastNumber && error == std::errc::file_exists; ++n) {
    std::string numbered = stem;
    numbered += ' ';
    numbered += std::to_string(n);
    numbered += extension;
    error = rename_once(from, to.parent_path() / numbered);
  }
  return error;
}

bool may_be_held_item(const fs::path& path, bool folder, std::int64_t since_ns) {
  struct stat there {};
  if (::lstat(path.c_str(), &there) != 0 || !may_be_made_since(stamp_of_stat(there), since_ns)) return false;
  if (!folder) return S_ISREG(there.st_mode) && there.st_size == 0;
  if (!S_ISDIR(there.st_mode)) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(path.c_str()), ::closedir);
  if (!entries) return false;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) return false;
  }
  return true;
}

bool remove_held_item(const fs::path& path, bool folder, std::int64_t since_ns) {
  if (!may_be_held_item(path, folder, since_ns)) return false;
  // rmdir removes only a folder that is still empty.
  const FileCalls& calls = file_calls();
  return (folder ? calls.rmdir(path.c_str()) : calls.unlink(path.c_str())) == 0;
}

std::error_code rename_without_replacing(const fs::path& from, const fs::path& to) {
  const std::error_code error = rename_once(from, to);
  if (error == std::errc::file_exists && names_itself_in_other_case(from, to))
    return rename_through_free_name(from, to);
  return error;
}

}  // namespace glimbra::platform
