#include "fileops/project_commands.h"

#include <cerrno>

#include "base/fatal.h"
#include "collections/memberships.h"
#include "fileops/capture_commands.h"
#include "fileops/capture_ids.h"
#include "fileops/capture_moves.h"
#include "fileops/file_moves.h"
#include "fileops/item_names.h"
#include "fileops/journalled_rename.h"
#include "fileops/move_journal.h"
#include "fileops/project_renames.h"
#include "fileops/recent_moves.h"
#include "platform/file_calls.h"
#include "platform/os_error.h"
#include "platform/path_text.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

// Where a capture lies below a folder, component by component; none when it does not.
std::optional<fs::path> relative_below(const fs::path& path, const fs::path& folder) {
  auto at = path.begin();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++at) {
    if (part->empty() && std::next(part) == folder.end()) break;  // a trailing separator
    if (at == path.end() || *at != *part) return std::nullopt;
  }
  fs::path rest;
  for (; at != path.end(); ++at) rest /= *at;
  if (rest.empty()) return std::nullopt;
  return rest;
}

// A checked name can only name an item directly inside `parent`; anything else is a broken invariant.
fs::path child_of(const fs::path& parent, const std::string& name) {
  fs::path child = parent / name;
  if (child.parent_path() != parent || child.filename() != name) fatal("a project name left its folder");
  return child;
}

std::optional<std::string> failure_of_name_or_error(const std::variant<std::string, FileOpError>& checked) {
  if (auto* error = std::get_if<FileOpError>(&checked)) return file_op_error_text(*error);
  return std::nullopt;
}

// A project's folder taking a checked name, held open as the scan saw it, with each of its captures where it lies
// below the folder.
struct FolderRename {
  const FoundProject& found;
  const platform::FolderHandle& held;
  std::string name;
  std::vector<std::pair<RenamedCapture, const index::Capture*>> below;

  fs::path old_path() const { return project_folder_path(found.project); }
  fs::path new_path() const { return child_of(old_path().parent_path(), name); }
  const std::string& root() const { return found.library->library().root(); }
};

std::vector<std::pair<RenamedCapture, const index::Capture*>> captures_below(
    const std::vector<index::Capture>& captures, const fs::path& folder) {
  std::vector<std::pair<RenamedCapture, const index::Capture*>> below;
  for (const index::Capture& capture : captures) {
    if (auto relative = relative_below(capture_file_path(capture), folder)) {
      below.push_back({RenamedCapture{capture.id, relative->native()}, &capture});
    }
  }
  return below;
}

// Gives the folder its new name, unless it keeps its name: the failure text, or none. The rename is journalled
// first (`journalled`), so that a crash between the rename and the records' save is finished at the next start.
std::optional<std::string> rename_project_folder(const FolderRename& rename, const std::string& id,
                                                 std::optional<JournalEntry>& journalled) {
  const fs::path old_path = rename.old_path(), new_path = rename.new_path();
  if (new_path == old_path) return std::nullopt;
  std::vector<RenamedCapture> captures;
  captures.reserve(rename.below.size());
  for (const auto& [below, capture] : rename.below) captures.push_back(below);
  const library::LibraryProject& project = rename.found.project;
  // A rule filing into the project meanwhile, which finds its folder gone from the old name, follows it to the new.
  ProjectRenameUnderWay under_way(static_cast<dev_t>(project.device), static_cast<ino_t>(project.inode), old_path,
                                  new_path);
  auto renamed = rename_with_journal(
      JournalledRename{old_path.native(), new_path.native(), static_cast<dev_t>(project.device),
                       static_cast<ino_t>(project.inode), true, rename.root(), captures, id, project.name},
      old_path, new_path);
  if (const auto* refused = std::get_if<RenameRefused>(&renamed)) {
    if (refused->journal) return platform::os_error_text(refused->error);
    if (refused->error == std::errc::file_exists) return file_op_error_text(FileOpError::already_exists(rename.name));
    // The folder gone from its name since it was held (moved, or given over to a link midway) is said as a folder
    // that could not be held is.
    return project_not_held_text(refused->error);
  }
  journalled = std::get<JournalEntry>(renamed);
  // A rename cannot be made through the held folder: when what took the new name is not that folder (a link
  // put at the old name meanwhile), it gets its old name back and nothing else follows.
  if (!rename.held.is_at(new_path)) {
    move_file_no_replace(new_path, old_path);
    platform::sync_folder(old_path.parent_path());
    journalled->drop();
    return std::string(kProjectMissingText);
  }
  platform::sync_folder(old_path.parent_path());
  under_way.made();
  return std::nullopt;
}

// The project's id under its new name, read through the held folder: a link put at its new name after the rename
// leads nowhere.
std::string project_id_after(const FolderRename& rename) {
  return capture_id_for_path(rename.root(), rename.new_path(), rename.held.reach() / ".");
}

// The id change of each capture below the renamed folder, its new id read through the held folder. Until the
// snapshot catches up, a command for the capture finds it below the new name, under the id its records follow to.
std::vector<IdChange> follow_renamed_captures(const FolderRename& rename) {
  const fs::path new_path = rename.new_path(), reach = rename.held.reach();
  const bool renamed = new_path != rename.old_path();
  const std::string& root = rename.root();
  std::vector<IdChange> changes;
  changes.reserve(rename.below.size());
  for (const auto& [below, capture] : rename.below) {
    const fs::path now = new_path / below.below;
    changes.push_back({below.old_id, moved_capture_id(root, now, reach / below.below, below.old_id),
                       capture_place(root, now.native())});
    if (renamed) {
      note_capture_moved(*capture, root, now, changes.back().new_id, static_cast<dev_t>(capture->device),
                         static_cast<ino_t>(capture->inode));
    }
  }
  return changes;
}

// The look, the captures' records and the rules follow the project to its new id and name, and the look given is
// stored: the first failure, or none. One write of the collections for all the captures, however many, so the
// records are on disk soon after the rename; one capture whose records cannot follow does not keep the others, the
// rules or the look from following.
std::optional<std::string> follow_project(const FileOpsContext& context, const ProjectRename& rename,
                                          const std::vector<IdChange>& changes, const ProjectAppearance& look) {
  if (rename.new_id != rename.old_id) carry_project_appearance(context.metadata, rename.old_id, rename.new_id);
  std::optional<std::string> first_failure = rekey_captures(context.metadata, context.collections, changes).failure;
  if (context.rules.follow_project_rename) {
    auto failure = context.rules.follow_project_rename(rename);
    if (failure && !first_failure) first_failure = std::move(failure);
  }
  if (auto failure = set_project_appearance(context.metadata, rename.new_id, look); failure && !first_failure) {
    first_failure = std::move(failure);
  }
  return first_failure;
}

}  // namespace

std::variant<FoundProject, std::string> find_project(const LibrarySources& sources, const std::string& id) {
  auto library = sources.glimbra ? sources.glimbra() : nullptr;
  if (!library) return std::string(kLibraryNotOpenText);
  const library::SnapshotPtr snapshot = library::current_index_snapshot(library->library());
  if (snapshot) {
    for (const library::LibraryProject& project : snapshot->projects) {
      if (project.id == id) return FoundProject{std::move(library), project};
    }
  }
  return std::string(kProjectMissingText);
}

platform::HeldFolder hold_project_folder(const library::LibraryProject& project) {
  return platform::FolderHandle::open(project_folder_path(project), static_cast<dev_t>(project.device),
                                      static_cast<ino_t>(project.inode));
}

std::string project_not_held_text(const std::error_code& error) {
  return says_gone(error) ? std::string(kProjectMissingText) : platform::os_error_text(error);
}

std::vector<index::Capture> project_captures(const library::LibraryHandle& library,
                                             const library::LibraryProject& project) {
  std::vector<index::Capture> captures;
  const library::SnapshotPtr snapshot = library::current_index_snapshot(library.library());
  if (!snapshot) return captures;
  for (const index::Capture& capture : snapshot->captures) {
    if (library::capture_in_project(capture, project)) captures.push_back(capture);
  }
  return captures;
}

std::variant<ProjectAtHand, std::string> project_at_hand(const FileOpsContext& context, const std::string& id) {
  auto lookup = find_project(context.libraries, id);
  if (auto* missing = std::get_if<std::string>(&lookup)) return *missing;
  ProjectAtHand at_hand{std::move(std::get<FoundProject>(lookup)), {}};
  at_hand.captures = project_captures(*at_hand.found.library, at_hand.found.project);
  if (auto problem = ensure_metadata_loaded(context.metadata)) return *problem;
  if (auto problem = ensure_collections_loaded(context.collections)) return *problem;
  return at_hand;
}

std::string project_created_capture_missing_text(const std::string& project_name) {
  return quoted_name(project_name) +
         " was created, but the capture can no longer be found. It may have been moved or deleted outside Glimbra Pro.";
}

std::string project_created_move_failed_text(const std::string& project_name, const std::string& file_name,
                                             const std::string& error) {
  return quoted_name(project_name) + " was created, but " + quoted_name(file_name) +
         " could not be moved into it: " + error;
}

CommandResult project_create(const FileOpsContext& context, const std::string& name, const std::string& icon,
                             const std::string& color, const std::optional<std::string>& move_capture) {
  CommandWork work(context, "project_create_failed");
  const auto library = context.libraries.glimbra ? context.libraries.glimbra() : nullptr;
  if (!library) return work.fail("Choose a Glimbra folder first.");
  std::optional<FoundCapture> capture;
  if (move_capture) capture = find_capture(context.libraries, *move_capture);
  if (auto problem = ensure_metadata_loaded(context.metadata)) return work.fail(*problem);
  if (auto problem = ensure_collections_loaded(context.collections)) return work.fail(*problem);
  const auto checked = validate_item_name(name, "");
  if (auto problem = failure_of_name_or_error(checked)) return work.fail(*problem);
  const std::string& cleaned = std::get<std::string>(checked);

  const fs::path root = library->library().root();
  const fs::path folder = child_of(root, cleaned);
  if (platform::file_calls().mkdir(folder.c_str(), 0777) != 0) {
    if (errno == EEXIST) return work.fail(file_op_error_text(FileOpError::already_exists(cleaned)));
    return work.fail(platform::os_error_text(errno));
  }
  platform::sync_folder(root);
  // The new folder is held and its id read through it, so a link put at its name is not followed: neither the look
  // nor the capture goes to the folder it leads to.
  const platform::HeldFolder held = platform::FolderHandle::open_below(root, folder);
  if (!held.folder) return work.fail(file_op_error_text(failure_to_reach(folder, held.error)));
  const std::string project_id = capture_id_for_path(root.native(), folder, held.folder->reach() / ".");
  set_project_appearance(context.metadata, project_id, ProjectAppearance{icon, color});
  const std::string project_name = item_name_text(folder);

  Json move_error = nullptr;
  if (move_capture && !capture) {
    move_error = project_created_capture_missing_text(project_name);
  } else if (capture) {
    const CaptureMoveOutcome outcome = move_capture_to_folder(context.metadata, context.collections, root.native(),
                                                              capture->capture, folder, held.folder->reach());
    if (outcome.error) {
      move_error = outcome.moved ? file_op_error_text(*outcome.error)
                                 : project_created_move_failed_text(project_name, capture->capture.filename,
                                                                    file_op_error_text(*outcome.error));
    }
  }
  release_library_guard(context.libraries);
  work.finish();

  record_statistics(context.record, statistics_event("project_created", {{"with_capture", move_capture.has_value()}}));
  if (move_capture && move_error.is_null()) {
    record_statistics(context.record,
                      statistics_event("capture_organised", {{"action", "moved_to_project"}, {"via", "menu"}}));
  }
  Json reply = Json::object();
  reply["name"] = project_name;
  reply["id"] = project_id;
  reply["moveError"] = std::move(move_error);
  return CommandResult::success(std::move(reply));
}

CommandResult project_update(const FileOpsContext& context, const std::string& id, const std::string& name,
                             const std::string& icon, const std::string& color) {
  const ProjectLooks looks = project_appearances_snapshot(context.metadata);
  const auto stored = looks.find(id);
  const bool look_changes = stored == looks.end() || stored->second.icon != icon || stored->second.color != color;
  std::optional<std::string> old_name;
  if (auto first = find_project(context.libraries, id); auto* found = std::get_if<FoundProject>(&first)) {
    old_name = found->project.name;
  }

  CommandWork work(context, "other");
  auto at_hand = project_at_hand(context, id);
  if (auto* failure = std::get_if<std::string>(&at_hand)) return work.fail(*failure);
  const FoundProject& found = std::get<ProjectAtHand>(at_hand).found;
  if (context.rules.ensure_loaded) {
    if (auto problem = context.rules.ensure_loaded()) return work.fail(*problem);
  }

  const platform::HeldFolder holding = hold_project_folder(found.project);
  if (!holding.folder) return work.fail(project_not_held_text(holding.error));
  const auto checked = validate_item_name(name, "");
  if (auto problem = failure_of_name_or_error(checked)) return work.fail(*problem);
  const FolderRename rename{
      found, *holding.folder, std::get<std::string>(checked),
      captures_below(std::get<ProjectAtHand>(at_hand).captures, project_folder_path(found.project))};
  std::optional<JournalEntry> journalled;
  if (auto failure = rename_project_folder(rename, id, journalled)) return work.fail(*failure);

  const std::vector<IdChange> changes = follow_renamed_captures(rename);
  if (auto problem = ensure_metadata_loaded(context.metadata)) return work.fail(*problem);
  const ProjectRename followed{id, found.project.name, project_id_after(rename), item_name_text(rename.new_path())};
  const std::optional<std::string> first_failure = follow_project(context, followed, changes, {icon, color});
  // The captures' records and the look may sit under new ids now (where ids follow paths): on disk before the
  // entry goes.
  const std::error_code unsaved = flush_metadata_if_dirty(context.metadata);
  if (journalled && !unsaved && !first_failure) journalled->drop();
  library::request_rescan(found.library->library(), false);
  if (first_failure) return work.fail(*first_failure);
  work.finish();

  if (old_name && *old_name != followed.new_name) {
    record_statistics(context.record, statistics_event("project_renamed"));
  }
  if (look_changes) record_statistics(context.record, statistics_event("project_appearance_changed"));
  return CommandResult::success(followed.new_name);
}

CommandResult project_appearances(MetadataStore& metadata) {
  ensure_metadata_loaded(metadata);
  Json reply = Json::object();
  for (const auto& [id, look] : project_appearances_snapshot(metadata)) {
    reply[id] = Json{{"icon", look.icon}, {"color", look.color}};
  }
  return CommandResult::success(std::move(reply));
}

}  // namespace glimbra::fileops
