#include "platform/folder_replace.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/atomic_write.h"

namespace glimbra::platform {

namespace {

namespace fs = std::filesystem;

struct ArchiveReader {
  void operator()(archive* reader) const { archive_read_free(reader); }
};
struct ArchiveWriter {
  void operator()(archive* writer) const { archive_write_free(writer); }
};

// The entry's name inside the folder: relative, without "." or ".." parts or empty ones; nothing otherwise.
// "./" in front, and a trailing "/" of a folder, are allowed.
std::optional<fs::path> inner_name(const char* name) {
  if (!name) return std::nullopt;
  std::string text = name;
  while (text.starts_with("./")) text.erase(0, 2);
  while (text.ends_with("/")) text.pop_back();
  if (text.empty() || text == ".") return fs::path();
  if (text.starts_with("/")) return std::nullopt;
  fs::path relative(text);
  for (const auto& part : relative) {
    if (part.empty() || part == "." || part == "..") return std::nullopt;
  }
  return relative;
}

bool copy_data(archive* reader, archive* writer) {
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  for (;;) {
    const int status = archive_read_data_block(reader, &block, &size, &offset);
    if (status == ARCHIVE_EOF) return true;
    if (status != ARCHIVE_OK) return false;
    if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK) return false;
  }
}

bool extract(int archive_fd, const fs::path& into, const FolderArchiveLimits& limits) {
  if (::lseek(archive_fd, 0, SEEK_SET) != 0) return false;
  std::unique_ptr<archive, ArchiveReader> reader(archive_read_new());
  std::unique_ptr<archive, ArchiveWriter> writer(archive_write_disk_new());
  if (!reader || !writer) return false;
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  // Never through a link, never above the folder; the owner stays the user's.
  archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                   ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
  // libarchive reads from the descriptor but leaves closing it to its owner.
  if (archive_read_open_fd(reader.get(), archive_fd, 64 * 1024) != ARCHIVE_OK) return false;
  std::uint64_t entries = 0;
  std::uint64_t bytes = 0;
  archive_entry* entry = nullptr;
  for (;;) {
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    if (status != ARCHIVE_OK) return false;
    const auto name = inner_name(archive_entry_pathname(entry));
    const mode_t type = archive_entry_filetype(entry);
    if (!name || (type != AE_IFREG && type != AE_IFDIR) || archive_entry_hardlink(entry)) return false;
    if (name->empty()) continue;
    const la_int64_t size = archive_entry_size(entry);
    if (++entries > limits.max_entries || size < 0 || (bytes += std::uint64_t(size)) > limits.max_bytes) return false;
    archive_entry_set_pathname(entry, (into / *name).c_str());
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) return false;
    if (type == AE_IFREG && !copy_data(reader.get(), writer.get())) return false;
    if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) return false;
  }
  return archive_write_close(writer.get()) == ARCHIVE_OK;
}

bool has_regular_files(const fs::path& folder, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    struct stat info {};
    if (::lstat((folder / name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  }
  return true;
}

// fsync of the folder, or syncfs of its whole file system: every file extracted into it.
bool make_durable(const fs::path& folder, bool with_everything_inside) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = (with_everything_inside ? ::syncfs(fd) : ::fsync(fd)) == 0;
  ::close(fd);
  return synced;
}

std::string unpacking_prefix(const fs::path& folder) {
  return std::string(".").append(folder.filename().string()).append(".update-");
}

// Swaps the two folders' names; where the file system cannot swap, renames one after the other, putting the first
// back when the second fails.
bool swap_folders(const fs::path& fresh, const fs::path& folder) {
  if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  const fs::path aside = fresh.string() + ".old";
  if (::rename(folder.c_str(), aside.c_str()) != 0) return false;
  if (::rename(fresh.c_str(), folder.c_str()) != 0) {
    ::rename(aside.c_str(), folder.c_str());
    return false;
  }
  return ::rename(aside.c_str(), fresh.c_str()) == 0;
}

}  // namespace

std::optional<pid_t> unpacking_folder_owner(const std::string& folder, std::string_view name) {
  const std::string prefix = unpacking_prefix(fs::path(folder));
  if (!name.starts_with(prefix)) return std::nullopt;
  std::string_view unique;
  const std::optional<pid_t> pid = leading_process_id(name.substr(prefix.size()), unique);
  // mkdtemp's six characters and nothing after them.
  if (!pid || unique.size() != 6 || unique.find('.') != std::string_view::npos) return std::nullopt;
  return pid;
}

bool replace_folder_from_archive(const std::string& folder_text, int archive_fd,
                                 const std::vector<std::string>& required, const FolderArchiveLimits& limits) {
  const fs::path folder(folder_text);
  struct stat folder_info {};
  if (::lstat(folder.c_str(), &folder_info) != 0 || !S_ISDIR(folder_info.st_mode)) return false;
  const fs::path parent = folder.parent_path();
  // The process id in the name lets a later start tell the folder of one that ended half-way.
  std::string pattern = (parent / (unpacking_prefix(folder) + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return false;
  const fs::path fresh(pattern);
  std::error_code ignored;
  // Whatever fails leaves the folder as it was and nothing beside it.
  const bool ready = extract(archive_fd, fresh, limits) && has_regular_files(fresh, required) &&
                     ::chmod(fresh.c_str(), folder_info.st_mode & 0755) == 0 && make_durable(fresh, true) &&
                     swap_folders(fresh, folder);
  if (!ready) {
    fs::remove_all(fresh, ignored);
    return false;
  }
  make_durable(parent, false);
  fs::remove_all(fresh, ignored);
  return true;
}

}  // namespace glimbra::platform
