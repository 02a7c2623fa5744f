#include "fileops/capture_commands.h"

#include <unordered_set>

#include "collections/memberships.h"
#include "fileops/capture_folder.h"
#include "fileops/capture_ids.h"
#include "fileops/capture_moves.h"
#include "fileops/file_moves.h"
#include "fileops/files_in_flight.h"
#include "fileops/item_names.h"
#include "fileops/journalled_rename.h"
#include "fileops/move_journal.h"
#include "fileops/recent_moves.h"
#include "fileops/recycle.h"
#include "fileops/written_captures.h"
#include "platform/file_calls.h"
#include "platform/folder_handle.h"
#include "platform/item_identity.h"
#include "platform/os_error.h"
#include "platform/path_text.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

void record_error(const FileOpsContext& context, const char* code) {
  record_statistics(context.record, error_shown_event("organise", code));
}

void record_organised(const FileOpsContext& context, const char* action, const std::string& via, std::uint32_t count) {
  record_statistics(context.record, statistics_event("capture_organised", {{"action", action}, {"via", via}}), count);
}

// The folder to move into, and the project folder held open when it is one: the files then land in the folder
// the scan saw, even if its name is given to a link meanwhile.
struct TargetFolder {
  fs::path path;
  std::optional<platform::FolderHandle> held;
  fs::path reach() const { return held ? held->reach() : fs::path(); }
};

// The one project of that exact name in the current snapshot, still the folder the scan saw, or the root itself.
std::variant<TargetFolder, std::string> target_folder(const library::LibraryHandle& handle,
                                                      const std::optional<std::string>& project) {
  const std::string& root = handle.library().root();
  if (!project) return TargetFolder{fs::path(root), std::nullopt};
  const library::SnapshotPtr snapshot = library::current_index_snapshot(handle.library());
  if (const library::LibraryProject* found = library::project_named(snapshot.get(), *project)) {
    const fs::path path = project_folder_path(*found);
    platform::HeldFolder held =
        platform::FolderHandle::open(path, static_cast<dev_t>(found->device), static_cast<ino_t>(found->inode));
    if (held.folder) return TargetFolder{path, std::move(held.folder)};
    if (!says_gone(held.error)) return platform::os_error_text(held.error);
  }
  return project_missing_text(*project);
}

std::string moved_name(const fs::path& path) { return platform::path_to_string_lossy(path.filename()); }

// The capture's path under the name the user typed, its extension kept; or the sentence refusing the name.
std::variant<fs::path, std::string> path_renamed(const fs::path& old_path, const std::string& name) {
  const std::string extension(name_extension(old_path.filename().native()));
  auto cleaned = validate_item_name(name, extension);
  if (auto* error = std::get_if<FileOpError>(&cleaned)) return file_op_error_text(*error);
  std::string new_name = std::get<std::string>(cleaned);
  if (!extension.empty()) new_name += "." + extension;
  return old_path.parent_path() / new_name;
}

// A capture's file under its new name, where the rename reached it, and the rename's entry in the journal.
struct RenamedFile {
  fs::path reached;
  JournalEntry journalled;
};

// Gives the capture's file, as `reached` through its folder held, the name of `new_path` once the file stands still,
// journalled first so that a crash between the rename and the records' save is finished at the next start: the file,
// or why it kept its name.
std::variant<RenamedFile, std::string> rename_capture_file(const FoundCapture& found, const ReachedCaptureFile& reached,
                                                           const fs::path& old_path, const fs::path& new_path) {
  // A program still writing the file, even one that opens it again by its name for each piece, would go on in a new
  // file at the old name: the rename waits until the file has stood still, as a move does.
  if (auto busy = wait_until_capture_written(found.capture, reached.path)) {
    return rename_failed_text(platform::path_to_string_lossy(old_path.filename()), busy->text);
  }
  const fs::path renamed = reached.path.parent_path() / new_path.filename();
  auto done = rename_with_journal(JournalledRename{old_path.native(),
                                                   new_path.native(),
                                                   static_cast<dev_t>(found.capture.device),
                                                   static_cast<ino_t>(found.capture.inode),
                                                   false,
                                                   found.root,
                                                   {{found.capture.id, ""}},
                                                   "",
                                                   ""},
                                  reached.path, renamed);
  if (const auto* refused = std::get_if<RenameRefused>(&done)) {
    if (refused->journal) return platform::os_error_text(refused->error);
    if (refused->error == std::errc::file_exists) {
      return file_op_error_text(FileOpError::already_exists(item_name_text(new_path)));
    }
    if (refused->error == std::errc::no_such_file_or_directory) return file_op_error_text(not_found_at(old_path));
    return platform::os_error_text(refused->error);
  }
  platform::sync_folder(renamed.parent_path());
  return RenamedFile{renamed, std::get<JournalEntry>(done)};
}

// The capture's records follow its file to `new_path`, on disk before the rename's entry leaves the journal: the
// failure, or none.
std::optional<std::string> follow_renamed_file(const FileOpsContext& context, const FoundCapture& found,
                                               const fs::path& new_path, const RenamedFile& renamed) {
  const std::string new_id = moved_capture_id(found.root, new_path, renamed.reached, found.capture.id);
  note_capture_moved(found.capture, found.root, new_path, new_id, static_cast<dev_t>(found.capture.device),
                     static_cast<ino_t>(found.capture.inode));
  auto failure = rekey_capture(context.metadata, context.collections, found.capture.id, new_id,
                               capture_place(found.root, new_path.native()));
  // Where ids follow paths the records now sit under the new name's id.
  if (!flush_metadata_if_dirty(context.metadata) && !failure) renamed.journalled.drop();
  return failure;
}

// The copy a duplicates' recycle keeps: another capture than those that go, whose file is still there; none when it
// is not.
std::optional<FoundCapture> kept_copy(const FileOpsContext& context, const std::vector<std::string>& ids,
                                      const std::string& keep) {
  if (std::find(ids.begin(), ids.end(), keep) != ids.end()) return std::nullopt;
  std::optional<FoundCapture> keeper = find_capture(context.libraries, keep);
  if (!keeper || check_capture_file(keeper->capture, {std::nullopt, capture_file_path(keeper->capture)})) {
    return std::nullopt;
  }
  return keeper;
}

// The captures a recycle sends to the Trash, as they are now (where this program may have moved them since), each
// with the id the page gave for it; the failure lines of those whose files are gone already, and the count of ids no
// library lists.
struct CapturesToRecycle {
  std::vector<CaptureToRecycle> captures;
  std::vector<std::string> ids;
  Json failures = Json::array();
  std::size_t not_found = 0;
};

// An extra copy of the kept one goes only while it is still the copy that the duplicate check found.
ReasonToKeep unless_no_longer_a_copy(const FileOpsContext& context, const std::string& keep, const fs::path& keeper,
                                     const std::string& id) {
  if (!context.duplicates.still_copies) return {};
  return [&context, keep, keeper, id](const fs::path& reached) -> RecycleResult {
    if (context.duplicates.still_copies(keep, keeper, id, reached)) return std::nullopt;
    return kNoLongerACopyReason;
  };
}

CapturesToRecycle captures_to_recycle(const FileOpsContext& context, const std::vector<std::string>& ids,
                                      const std::optional<std::string>& keep,
                                      const std::optional<FoundCapture>& keeper) {
  CapturesToRecycle going;
  for (const std::string& id : unique_ids(ids)) {
    auto found = find_capture(context.libraries, id);
    if (!found) {
      ++going.not_found;
      continue;
    }
    const fs::path path = capture_file_path(found->capture);
    if (check_capture_file(found->capture, {std::nullopt, path})) {
      going.failures.push_back(item_failure_line(item_name_text(path), kGoneReason));
      continue;
    }
    ReasonToKeep still_a_copy;
    if (keeper) still_a_copy = unless_no_longer_a_copy(context, *keep, capture_file_path(keeper->capture), id);
    going.captures.push_back({std::move(found->root), std::move(found->capture), std::move(still_a_copy)});
    going.ids.push_back(id);
  }
  return going;
}

// Sends the captures to the Trash, journalled before the first goes, so that the next start finds what a step a crash
// cut short held in the Trash: one result per capture. Each is checked again as its turn comes (recycle_captures): a
// capture whose folder became a link to elsewhere, or whose name another item took, since the batch began is not the
// capture the library listed.
std::vector<RecycleResult> recycle_journalled(const std::vector<CaptureToRecycle>& captures) {
  std::vector<JournalledTrash> going;
  going.reserve(captures.size());
  for (const CaptureToRecycle& one : captures) going.push_back({capture_file_path(one.capture).native(), false, 0});
  const auto journalled = JournalEntry::begin(going);
  if (const auto* refused = std::get_if<std::error_code>(&journalled)) {
    return std::vector<RecycleResult>(captures.size(), recycle_failure_reason(*refused));
  }
  std::vector<RecycleResult> results = recycle_captures(captures);
  std::get<JournalEntry>(journalled).drop();
  return results;
}

void record_recycled(const FileOpsContext& context, const std::optional<std::string>& keep,
                     const std::optional<std::string>& via, std::uint32_t count, bool failed) {
  if (keep) {
    record_organised(context, "recycled", "duplicates", count);
    if (count > 0) record_statistics(context.record, statistics_event("duplicates_resolved"));
  } else if (const auto method = parse_analytics_method(via)) {
    record_organised(context, "recycled", *method, count);
  }
  if (failed) record_error(context, "recycle_failed");
}

}  // namespace

std::string quoted_name(const std::string& name) { return "\u201C" + name + "\u201D"; }

std::string project_missing_text(const std::string& project_name) {
  return "The Project " + quoted_name(project_name) + " can no longer be found.";
}

std::string move_failed_text(const std::string& file_name, const std::string& error) {
  return quoted_name(file_name) + " could not be moved: " + error;
}

std::string rename_failed_text(const std::string& file_name, const std::string& error) {
  return quoted_name(file_name) + " could not be renamed: " + error;
}

std::string item_failure_line(const std::string& file_name, const std::string& reason) {
  return quoted_name(file_name) + ": " + reason;
}

std::string captures_not_in_folder_line(std::size_t count) {
  if (count == 1) return "1 capture no longer in the Glimbra folder";
  return std::to_string(count) + " captures no longer in the Glimbra folder";
}

std::vector<std::string> unique_ids(const std::vector<std::string>& ids) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  for (const std::string& id : ids) {
    if (seen.insert(id).second) out.push_back(id);
  }
  return out;
}

CommandResult capture_move(const FileOpsContext& context, const std::string& id,
                           const std::optional<std::string>& project, const std::optional<std::string>& via) {
  CommandWork work(context, "move_failed");
  const auto found = find_capture(context.libraries, id);
  if (!found) return work.fail(kCaptureMissingText);
  const auto library = context.libraries.glimbra ? context.libraries.glimbra() : nullptr;
  if (!library) return work.fail(kLibraryNotOpenText);
  auto target = target_folder(*library, project);
  if (auto* missing = std::get_if<std::string>(&target)) return work.fail(*missing);
  const TargetFolder& into = std::get<TargetFolder>(target);

  const CaptureMoveOutcome outcome = move_capture_to_folder(
      context.metadata, context.collections, library->library().root(), found->capture, into.path, into.reach());
  release_library_guard(context.libraries);
  if (!outcome.error) work.finish();
  const auto method = parse_analytics_method(via);
  if (outcome.moved && project && method) record_organised(context, "moved_to_project", *method, 1);
  if (outcome.error) {
    // A file that moved but whose records could not follow it is reported as what it is, never as not moved.
    const FileOpError& error = *outcome.error;
    if (outcome.moved || error.kind == FileOpError::Kind::AlreadyExists || error.kind == FileOpError::Kind::NotFound) {
      return work.fail(file_op_error_text(error));
    }
    return work.fail(move_failed_text(found->capture.filename, file_op_error_text(error)));
  }
  return CommandResult::success(moved_name(outcome.moved->path));
}

CommandResult captures_move(const FileOpsContext& context, const std::vector<std::string>& ids,
                            const std::optional<std::string>& project, const std::optional<std::string>& via) {
  CommandWork work(context, "move_failed");
  const auto library = context.libraries.glimbra ? context.libraries.glimbra() : nullptr;
  if (!library) return work.fail(kLibraryNotOpenText);
  if (!library::current_index_snapshot(library->library())) return work.fail(kLibraryIndexingText);
  auto target = target_folder(*library, project);
  if (auto* missing = std::get_if<std::string>(&target)) return work.fail(*missing);

  std::vector<FoundCapture> found;
  std::size_t not_found = 0;
  for (const std::string& id : unique_ids(ids)) {
    if (auto capture = find_capture(context.libraries, id)) {
      found.push_back(std::move(*capture));
    } else {
      ++not_found;
    }
  }
  std::vector<index::Capture> captures;
  captures.reserve(found.size());
  for (const FoundCapture& one : found) captures.push_back(one.capture);
  const TargetFolder& into = std::get<TargetFolder>(target);
  const std::vector<CaptureMoveOutcome> outcomes = move_captures_to_folder(
      context.metadata, context.collections, library->library().root(), captures, into.path, into.reach());
  std::uint32_t moved = 0;
  Json failures = Json::array();
  for (std::size_t i = 0; i < captures.size(); ++i) {
    if (outcomes[i].moved) ++moved;
    if (outcomes[i].error)
      failures.push_back(item_failure_line(captures[i].filename, file_op_error_text(*outcomes[i].error)));
  }
  if (not_found > 0) failures.push_back(captures_not_in_folder_line(not_found));
  release_library_guard(context.libraries);
  work.finish();

  const auto method = parse_analytics_method(via);
  if (project && method) record_organised(context, "moved_to_project", *method, moved);
  if (!failures.empty()) record_error(context, "move_failed");
  Json reply = Json::object();
  reply["moved"] = moved;
  reply["failures"] = std::move(failures);
  return CommandResult::success(std::move(reply));
}

CommandResult capture_rename(const FileOpsContext& context, const std::string& id, const std::string& name,
                             const std::optional<std::string>& via) {
  CommandWork work(context, "rename_failed");
  const auto found = find_capture(context.libraries, id);
  if (!found) return work.fail(kCaptureMissingText);
  if (auto problem = ensure_metadata_loaded(context.metadata)) return work.fail(*problem);
  if (auto problem = ensure_collections_loaded(context.collections)) return work.fail(*problem);
  const fs::path old_path = capture_file_path(found->capture);
  if (auto missing = check_source_file(old_path)) return work.fail(file_op_error_text(*missing));
  const auto renamed_to = path_renamed(old_path, name);
  if (const auto* refused = std::get_if<std::string>(&renamed_to)) return work.fail(*refused);
  const fs::path& new_path = std::get<fs::path>(renamed_to);

  std::optional<std::string> failure;
  if (new_path != old_path) {
    // A move of the same file that is under way ends first; this rename then finds what it left.
    const FileInFlight held(static_cast<dev_t>(found->capture.device), static_cast<ino_t>(found->capture.inode));
    // The rename works in the capture's folder held, so a link put at the folder's name is not followed, and on the
    // capture's own file, not another put at its name; the folder stays held until the new id is read through it.
    const auto reach = reach_capture(found->root, found->capture);
    if (const auto* failed = std::get_if<std::error_code>(&reach)) {
      return work.fail(says_gone(*failed) ? file_op_error_text(not_found_at(old_path))
                                          : platform::os_error_text(*failed));
    }
    const auto renamed = rename_capture_file(*found, std::get<ReachedCaptureFile>(reach), old_path, new_path);
    if (const auto* refused = std::get_if<std::string>(&renamed)) return work.fail(*refused);
    failure = follow_renamed_file(context, *found, new_path, std::get<RenamedFile>(renamed));
  }
  // The file has its new name either way, so the libraries catch up with it either way.
  release_library_guard(context.libraries);
  if (failure) return work.fail(*failure);
  work.finish();
  if (const auto method = parse_analytics_method(via)) record_organised(context, "renamed", *method, 1);
  return CommandResult::success(moved_name(new_path));
}

CommandResult captures_recycle(const FileOpsContext& context, const std::vector<std::string>& ids,
                               const std::optional<std::string>& keep, const std::optional<std::string>& via) {
  CommandWork work(context, "recycle_failed");
  std::optional<FoundCapture> keeper;
  if (keep && !(keeper = kept_copy(context, ids, *keep))) {
    release_library_guard(context.libraries);
    return work.fail(kKeeperGoneText);
  }
  CapturesToRecycle going = captures_to_recycle(context, ids, keep, keeper);
  const std::vector<RecycleResult> results = recycle_journalled(going.captures);
  Json recycled = Json::array();
  for (std::size_t i = 0; i < results.size(); ++i) {
    const index::Capture& capture = going.captures[i].capture;
    if (results[i]) {
      going.failures.push_back(item_failure_line(item_name_text(capture_file_path(capture)), *results[i]));
      continue;
    }
    forget_capture_metadata(context.metadata, capture.id);
    remove_captures_from_collections(context.collections, capture.id);
    recycled.push_back(going.ids[i]);
  }
  if (going.not_found > 0) going.failures.push_back(captures_not_in_folder_line(going.not_found));
  release_library_guard(context.libraries);
  work.finish();
  record_recycled(context, keep, via, static_cast<std::uint32_t>(recycled.size()), !going.failures.empty());
  Json reply = Json::object();
  reply["recycled"] = std::move(recycled);
  reply["failures"] = std::move(going.failures);
  return CommandResult::success(std::move(reply));
}

}  // namespace glimbra::fileops
