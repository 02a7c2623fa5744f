// One scan pass over a library's folder: listing, ids, probing of new or changed files, the new snapshot.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/library.h"

namespace glimbra::library {

struct PassOutcome {
  std::optional<platform::FolderStatus> failure;  // missing, not_a_folder, unreadable, or the folder check's refusal
  std::shared_ptr<LibrarySnapshot> snapshot;
  platform::KnownFileIds known_ids;  // the file ids this pass read, for the next
  std::vector<FileIdClaim> claims;   // the file ids it gives names of files with other names (shared_file_ids.h)
};

// `probe_cache` is the snapshot of the last successful pass, or none when every file must be probed again: a capture
// in it that was not online only, with the same id, size and modification time, gives its probe fields without
// opening the file. `current` is the published snapshot: a record equal to one of its records is that record, shared.
// `known_ids` are the file ids the last pass read: a file unchanged since (see KnownFileIds) keeps its id without its
// handle being read again; they are let go once the folders are listed. `earlier`, for a library's first pass (no
// `current`), tells which id each capture had by the place its records kept, so that of a file's several names the
// one that had its file id keeps it. `holder` is the library the pass is for, as `options.shared_ids` knows it.
// Listing and probing run on the scan threads as one queue of folders and runs of files.
PassOutcome run_scan_pass(const std::string& root, bool flat, const LibraryOptions& options,
                          const LibrarySnapshot* probe_cache, const LibrarySnapshot* current,
                          platform::KnownFileIds known_ids = {}, const EarlierIds* earlier = nullptr,
                          uint64_t holder = 0);

// Entries a scan ignores entirely: names beginning with ".", links, mount points and anything that is neither a
// file nor a folder.
bool is_skipped_entry(const platform::DirectoryEntry& entry);

std::string join_path(const std::string& folder, const std::string& name);

}  // namespace glimbra::library
