// One scan pass over a library's folder: listing, ids, probing of new or changed files, the new snapshot.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/library.h"

namespace glimbra::library {

struct PassOutcome {
  std::optional<platform::FolderStatus> failure;  // missing, not_a_folder or unreadable
  std::shared_ptr<LibrarySnapshot> snapshot;
};

// `previous` is the snapshot of the last successful pass (none: probe every file): a capture in it that was not
// online only, with the same id, size and modification time, gives its probe fields without opening the file.
PassOutcome run_scan_pass(const std::string& root, bool flat, const LibraryOptions& options,
                          const LibrarySnapshot* previous);

// Appends the captures below a project folder (any depth) to `candidates` and the allocated bytes of all its files
// to `bytes`. A folder that cannot be listed contributes nothing.
void walk_project_folder(const std::string& folder, const std::string& project_name, bool with_file_ids,
                         std::vector<index::CaptureCandidate>& candidates, uint64_t& bytes);

// Entries a scan ignores entirely: names beginning with ".", links, mount points and anything that is neither a
// file nor a folder.
bool is_skipped_entry(const platform::DirectoryEntry& entry);

std::string join_path(const std::string& folder, const std::string& name);

}  // namespace glimbra::library
