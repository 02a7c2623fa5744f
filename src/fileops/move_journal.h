// The capture moves and renames under way, and the captures and project folders on their way to the Trash, kept in
// move-journal.json in the program's data folder before any item takes a new name, so that one a crash cut short is
// finished at the next start: the records follow the file, and an empty item that held a name for it goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "collections/collections_store.h"
#include "fileops/context.h"
#include "metadata/metadata_store.h"
#include "platform/file_copy.h"
#include "platform/file_stamp.h"

namespace glimbra::fileops {

// One capture file on its way into a folder.
struct JournalledMove {
  std::string source;  // the path's raw bytes
  platform::FileStamp source_state;
  // The file that takes the new name: the source itself on one volume, its hidden copy across volumes.
  dev_t moving_device = 0;
  ino_t moving_inode = 0;
  std::string target_folder;  // raw bytes
  std::string root;           // the Glimbra folder, which the new id is formed against
  std::string old_id;
  std::int64_t written_ns = 0;  // when the entry was written, by the wall clock; 0 where not known
  bool operator==(const JournalledMove&) const = default;
};

// A capture whose path a rename changes: its id before, and where it lies below the renamed item (empty for a
// renamed capture file itself).
struct RenamedCapture {
  std::string old_id;
  std::string below;  // raw bytes
  bool operator==(const RenamedCapture&) const = default;
};

// A capture file or a project folder taking a new name in its folder.
struct JournalledRename {
  std::string from, to;  // raw bytes
  dev_t device = 0;      // the item renamed
  ino_t inode = 0;
  bool folder = false;  // a project folder, else a capture file
  std::string root;     // the Glimbra folder, which the new ids are formed against
  std::vector<RenamedCapture> captures;
  // A project folder's id and name before, which its look and the rules that name it follow.
  std::string project_id, project_name;
  std::int64_t written_ns = 0;  // when the entry was written, by the wall clock; 0 where not known
  bool operator==(const JournalledRename&) const = default;
};

// A capture file or a project folder on its way to the Trash.
struct JournalledTrash {
  std::string path;  // raw bytes: where it lies
  bool folder = false;
  std::int64_t written_ns = 0;  // when the entry was written, by the wall clock; 0 where not known
  bool operator==(const JournalledTrash&) const = default;
};

// What the journal holds.
struct JournalEntries {
  std::vector<JournalledMove> moves;
  std::vector<JournalledRename> renames;
  std::vector<JournalledTrash> trash = {};  // an initialiser, so that lists of moves and renames alone need none
  bool empty() const { return moves.empty() && renames.empty() && trash.empty(); }
  bool operator==(const JournalEntries&) const = default;
};

// The journal file and the moves and renames of this process in it; one mutex guards both. Entries a start could
// not finish (`left`) stay in the file with them, for the next start.
class MoveJournal {
 public:
  explicit MoveJournal(std::filesystem::path path, JournalEntries left = {})
      : path_(std::move(path)), left_(std::move(left)) {}

  // Adds the moves and writes the journal once for all of them: their tokens, or the write's error (then
  // nothing was added, and the moves must not begin).
  std::vector<std::uint64_t> add(const std::vector<JournalledMove>& moves, std::error_code& error);

  // Adds the rename and writes the journal: its token, or 0 with the write's error (then the item must keep its
  // name).
  std::uint64_t add_rename(const JournalledRename& rename, std::error_code& error);

  // Adds the items on their way to the Trash and writes the journal once for all of them: their tokens, or the
  // write's error (then nothing was added, and none may go).
  std::vector<std::uint64_t> add_trash(const std::vector<JournalledTrash>& items, std::error_code& error);

  // Records that the move's file is now its hidden copy; the write's error.
  std::error_code set_moving_file(std::uint64_t token, dev_t device, ino_t inode);

  // Takes the moves, renames or items on their way to the Trash out once they finished and their records are on
  // disk, or once the item kept its name. A failed write is not reported: an entry left behind finds its records
  // already carried at the next start.
  void drop(const std::vector<std::uint64_t>& tokens);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::error_code write_locked();
  // Adds the entries to `list` under tokens of their own, each stamped with the time it is written, and writes the
  // journal: their tokens, or none with the write's error (the entries taken out again).
  template <class Entry>
  std::vector<std::uint64_t> add_to(std::vector<std::pair<std::uint64_t, Entry>>& list,
                                    const std::vector<Entry>& entries, std::error_code& error);

  std::filesystem::path path_;
  std::mutex mutex_;
  JournalEntries left_;
  std::uint64_t next_token_ = 1;
  std::vector<std::pair<std::uint64_t, JournalledMove>> entries_;
  std::vector<std::pair<std::uint64_t, JournalledRename>> renames_;
  std::vector<std::pair<std::uint64_t, JournalledTrash>> trash_;
};

// The journal the moves of this process write, or null (tests that do not look at crashes run without one).
std::shared_ptr<MoveJournal> move_journal();

// Puts a journal in force for the moves of this process (the program does so once, at start).
void install_move_journal(std::shared_ptr<MoveJournal> journal);

// Entries in the journal in force for the command whose steps they are: a rename, or the items of a batch on their
// way to the Trash; none without a journal.
class JournalEntry {
 public:
  // Journals the steps before any is made: the entry, or the write's error (then none may be made).
  static std::variant<JournalEntry, std::error_code> begin(const JournalledRename& rename);
  static std::variant<JournalEntry, std::error_code> begin(const std::vector<JournalledTrash>& items);
  // Takes the entries out of the journal: the steps are over, and what follows them is on disk.
  void drop() const;

 private:
  std::shared_ptr<MoveJournal> journal_;
  std::vector<std::uint64_t> tokens_;
};

// The journal's file text, and its reading; a malformed file reads as none. A journal without renames or items on
// their way to the Trash is written and read as one from before they were journalled, and entries without the time
// they were written read as from before it was kept.
std::string move_journal_text(const JournalEntries& entries);
std::optional<JournalEntries> parse_move_journal(std::string_view text);

// What the start made of the journal a process that ended early left behind.
struct JournalRecovery {
  std::size_t finished = 0;          // the file was at its target: the source removed if still there, records carried
  std::size_t dropped = 0;           // the file never took its new name: left where it is
  std::size_t renames_finished = 0;  // the item had its new name: its records, look and rules followed it
  std::size_t renames_dropped = 0;   // the item kept its old name (or is neither here nor there): nothing changed
  // Why the journal was kept for the next start, where no store says so itself: a save of the collections or the
  // rules that failed, or records grown too large to save. None when it was finished, or when a store that could
  // not be read or saved kept it.
  std::optional<std::string> problem;
  JournalEntries left;     // what the journal held when it was kept, to keep in it until that start
  bool set_aside = false;  // the journal did not read: it was set aside, its moves left as they are
};

inline constexpr std::string_view kMoveJournalStoreName = "move-journal";

// "Glimbra Pro couldn’t read its record of the moves under way ..." for a journal that was set aside.
std::string move_journal_set_aside_text();

// "Glimbra Pro couldn’t finish the moves under way when it last closed, ..." for a journal kept for the next start.
std::string move_journal_unfinished_text();

// Finishes what the journal at `path` holds. First, where a process ended a step between holding its new name with an
// empty item of its own and the rename onto it (platform/rename_without_replacing.h), that item goes: where the item
// meant to take the name is still where it was, the one empty item of the step's kind made since the entry was written
// at a name the step takes (a rename's new name, one of a move's names in its target folder, a name in the Trash that
// the item's record there holds, with that record); another program's item there, or one written into, stays. Then a
// move whose file took its new name in the target folder (the file itself, or its copy from another volume, under the
// source's name or one of its numbered names) is finished: the copy's source removed when it is still the same file,
// same size and time, and the records carried to the new id. Any other is dropped, the files left as they are: one
// whose file is found under another name (a hard link), one whose file on the same volume still has its old name too,
// and one whose new id already has records of its own while the old id has some. Hidden copies left in the target
// folders are removed. A rename whose item has its new name (that very file or folder, or by name where the volume does
// not keep inode numbers) is finished: the records of its captures follow their new ids, and a project's look and the
// rules that name it (`rules`) follow the project; one whose item kept its old name, or is at neither name, is dropped.
// The stores are written, then the journal removed; an item on its way to the Trash needs nothing more. Entries kept
// for the next start no longer know when they were written, as what their steps held is dealt with. A journal that
// cannot be read (denied, no regular file, above the size limit) or does not parse is set aside as
// move-journal.corrupt-<seconds>.json instead, unread, so what it held can still be looked at. Call before any move or
// rename of this process begins.
JournalRecovery recover_moves(const std::filesystem::path& path, MetadataStore& metadata, CollectionsStore& collections,
                              const RulesHooks& rules = {});

}  // namespace glimbra::fileops
