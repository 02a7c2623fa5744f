/*
 * Records the rename in the move journal before renaming without replacing, and drops that entry
 * again when the rename fails, so only renames that happened stay journalled.
 */
#include "fileops/journalled_rename.h"

#include "platform/rename_without_replacing.h"

namespace glimbra::fileops {

std::variant<JournalEntry, RenameRefused> rename_with_journal(const JournalledRename& rename,
                                                              const std::filesystem::path& from,
                                                              const std::filesystem::path& to) {
  // With no journal installed, the entry holds none: the rename still goes ahead, and dropping it
  // does nothing.
  auto entry = JournalEntry::begin(rename);
  if (const auto* refused = std::get_if<std::error_code>(&entry)) return RenameRefused{*refused, true};
  const JournalEntry& journalled = std::get<JournalEntry>(entry);
  if (const std::error_code error = platform::rename_without_replacing(from, to)) {
    journalled.drop();
    return RenameRefused{error, false};
  }
  return journalled;
}

}  // namespace glimbra::fileops
