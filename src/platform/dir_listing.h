// Folder listing with the fields the library needs, read in one statx per entry, and the folder probe.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace glimbra::platform {

enum class EntryKind : uint8_t { file, folder, symlink, other };

// A 128-bit file id as 16 bytes, byte 0 least significant.
using FileId = std::array<uint8_t, 16>;

struct DirectoryEntry {
  std::string name;  // raw bytes of the name
  EntryKind kind = EntryKind::other;
  bool is_mount_root = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t links = 1;             // the file's names (hard links)
  std::optional<FileId> file_id;  // only when the listing was asked for file ids and the handle could be read
  int64_t size = 0;
  int64_t allocated_size = 0;
  int64_t created_at = 0;  // ms since 1970; 0 when the file system keeps no birth time
  int64_t modified_at = 0;
  std::optional<int64_t> birth_ns;  // ns since 1970, when the file system keeps it
  int64_t modified_ns = 0;
  int64_t changed_ns = 0;  // status-change time: moves on every write, even when the modification time is set back
};

// File ids an earlier listing read, each with what the entry looked like then. An entry whose device, inode number,
// birth time, size and modification time all match takes that id without asking for its handle: a new file on a
// reused inode number has a birth time of its own. Entries without a birth time always ask. The ids are those of
// one volume, told by its serial (see file_ids.h), and one device: the first entry's.
class KnownFileIds {
 public:
  KnownFileIds() = default;
  explicit KnownFileIds(uint64_t volume_serial) : volume_serial_(volume_serial) {}
  uint64_t volume_serial() const { return volume_serial_; }
  // Keeps the entry's id when it has one and a birth time.
  void add(const DirectoryEntry& entry);
  // Takes in all of `parts`, emptying them, and makes the whole ready for `find`.
  void seal(std::vector<KnownFileIds>& parts);
  std::optional<FileId> find(const DirectoryEntry& entry) const;
  size_t size() const { return known_.size(); }

 private:
  struct Known {
    uint64_t inode = 0;
    int64_t birth_ns = 0;
    int64_t modified_ns = 0;
    int64_t size = 0;
    FileId id{};
  };
  uint64_t volume_serial_ = 0;
  std::optional<uint64_t> device_;
  std::vector<Known> known_;  // by inode once sealed
};

enum class FolderStatus : uint8_t { available = 0, missing = 1, not_a_folder = 2, unreadable = 3, overlapping = 4 };

// Checks a folder the program is asked to use (links followed). Never answers overlapping.
FolderStatus probe_folder(const std::string& path);

// Which entries of a listing get their persistent file id (see file_ids.h): reading one costs a system call.
using FileIdFilter = bool (*)(std::string_view name, EntryKind kind);

// Lists a folder's entries in the order the file system returns them, without "." and "..". Entries that
// `wants_file_id` accepts (none when it is null) also carry their file id, from `known` when it holds it. A large
// folder is read on up to `max_threads` threads. On failure: the errno.
struct ListingResult {
  std::vector<DirectoryEntry> entries;
  int error = 0;
};
ListingResult read_directory_entries(const std::string& path, FileIdFilter wants_file_id = nullptr,
                                     size_t max_threads = 1, const KnownFileIds* known = nullptr);

// Milliseconds since 1970 of a (seconds, nanoseconds) time, rounded toward zero.
int64_t unix_time_to_millis(int64_t seconds, uint32_t nanoseconds);

// Free bytes available to this user on the volume of `path`, or none.
std::optional<uint64_t> volume_free_bytes(const std::string& path);

}  // namespace glimbra::platform
