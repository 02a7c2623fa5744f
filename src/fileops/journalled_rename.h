// A capture's or a project's rename with its entry in the move journal first, so that a process that ends before
// the records follow the new name leaves the next start what it needs to finish it.
#pragma once

#include <filesystem>
#include <system_error>
#include <variant>

#include "fileops/move_journal.h"

namespace glimbra::fileops {

// Why the item kept its name: the journal could not be written (`journal`), or the rename failed.
struct RenameRefused {
  std::error_code error;
  bool journal = false;
};

// Journals `rename`, then renames `from` (the item `rename.from` as the caller reaches it) to `to` without replacing:
// the entry, to drop once the records follow the new name; or why the item kept its name, its entry dropped.
std::variant<JournalEntry, RenameRefused> rename_with_journal(const JournalledRename& rename,
                                                              const std::filesystem::path& from,
                                                              const std::filesystem::path& to);

}  // namespace glimbra::fileops
