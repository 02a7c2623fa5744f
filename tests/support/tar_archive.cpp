/*
 * Writes the entries, in their given order, into an in-memory pax-restricted tar with gzip on top,
 * through a write callback that appends each block to a std::string. Each entry gets its name,
 * permission bits and type, and only plain files carry data.
 */
#include "support/tar_archive.h"

#include <archive.h>
#include <archive_entry.h>

namespace glimbra::test {

std::string tar_gz(const std::vector<ArchiveEntry>& entries) {
  std::string bytes;
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  // The callback reports every block as fully written, and no open or close callbacks are given.
  archive_write_open(
      writer, &bytes, nullptr,
      [](archive*, void* data, const void* buffer, size_t size) -> la_ssize_t {
        static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr);
  for (const ArchiveEntry& one : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, one.name.c_str());
    archive_entry_set_perm(entry, one.mode);
    switch (one.kind) {
      case ArchiveEntry::Kind::file:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, static_cast<la_int64_t>(one.bytes.size()));
        break;
      case ArchiveEntry::Kind::folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case ArchiveEntry::Kind::symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, one.bytes.c_str());
        break;
      case ArchiveEntry::Kind::hardlink:
        // A hard link is a regular-file header with a link target and no size, so no data follows
        // it.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, one.bytes.c_str());
        break;
    }
    archive_write_header(writer, entry);
    // Data follows only a file's header, which declared exactly bytes.size() bytes.
    if (one.kind == ArchiveEntry::Kind::file) archive_write_data(writer, one.bytes.data(), one.bytes.size());
    archive_entry_free(entry);
  }
  // Closing flushes the last compressed block and the gzip trailer into bytes, so the string is
  // complete only after it.
  archive_write_close(writer);
  archive_write_free(writer);
  return bytes;
}

}  // namespace glimbra::test
