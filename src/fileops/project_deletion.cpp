#include "fileops/project_deletion.h"

#include "collections/memberships.h"
#include "fileops/capture_commands.h"
#include "fileops/capture_moves.h"
#include "fileops/file_moves.h"
#include "fileops/move_journal.h"
#include "fileops/project_commands.h"
#include "fileops/recycle.h"
#include "index/capture_format.h"
#include "platform/dir_listing.h"
#include "platform/item_identity.h"
#include "platform/os_error.h"
#include "text/utf8.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;
using platform::EntryKind;

std::string count_of(std::size_t count, const char* one, const char* many) {
  return count == 1 ? std::string("1 ") + one : std::to_string(count) + " " + many;
}

}  // namespace

std::string leftovers_summary(const std::string& project_name, std::size_t captures, bool keep_captures,
                              const std::vector<std::string>& entries) {
  std::string text;
  if (captures > 0) {
    text = count_of(captures, "capture", "captures") +
           (keep_captures ? " moved to your Glimbra folder. " : " moved to the Trash. ");
  }
  std::string list;
  for (std::size_t i = 0; i < entries.size() && i < 3; ++i) list += (i > 0 ? ", " : "") + entries[i];
  return text + quoted_name(project_name) + " also contains " + count_of(entries.size(), "file", "files") +
         " Glimbra doesn\u2019t manage (" + list + "), so the folder was left in place.";
}

std::string project_kept_text(const std::string& project_label, std::size_t handled, bool keep_captures,
                              const std::string& file_name, const std::string& reason) {
  return quoted_name(project_label) + " was kept. " + count_of(handled, "capture", "captures") +
         (keep_captures ? " moved to your Glimbra folder, but " + quoted_name(file_name) + " could not be moved: "
                        : " moved to the Trash, but " + quoted_name(file_name) + " could not be: ") +
         reason;
}

std::string project_folder_not_recycled_text(const std::string& project_label, const std::string& reason) {
  return "The captures were handled, but " + quoted_name(project_label) + " could not be moved to the Trash: " + reason;
}

namespace {

// Captures that came into the folder after it was found empty went to the Trash with it: they come back into
// the Glimbra folder, reached through the folder still held. The folder went to the Trash by a rename on its
// volume, so the held folder is where the Trash keeps it.
void keep_late_arrivals(const fs::path& trashed, const fs::path& root) {
  const platform::ListingResult listing = platform::read_directory_entries(trashed.native());
  for (const platform::DirectoryEntry& entry : listing.entries) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    if (entry.kind == EntryKind::folder) {
      keep_late_arrivals(trashed / entry.name, root);
    } else if (entry.kind == EntryKind::file && index::capture_format_of(entry.name)) {
      move_file_into_folder(trashed / entry.name, root);
    }
  }
}

}  // namespace

void collect_folder_entries(const fs::path& folder, const std::string& prefix, bool every_file,
                            std::vector<std::string>& entries) {
  const platform::ListingResult listing = platform::read_directory_entries(folder.native());
  if (listing.error != 0) {
    std::string self = prefix;
    while (!self.empty() && self.back() == '/') self.pop_back();
    entries.push_back(std::move(self));
    return;
  }
  for (const platform::DirectoryEntry& entry : listing.entries) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    const std::string relative = prefix + utf8::make_valid(entry.name);
    if (entry.kind == EntryKind::folder && !entry.is_mount_root) {
      collect_folder_entries(folder / entry.name, relative + "/", every_file, entries);
    } else if (entry.kind == EntryKind::symlink || entry.is_mount_root || every_file ||
               !index::capture_format_of(entry.name)) {
      // A link or a mount root is listed as itself, never followed; a capture only when every file is asked for.
      entries.push_back(relative);
    }
  }
}

CommandResult project_delete(const FileOpsContext& context, const std::string& id, bool keep_captures) {
  CommandWork work(context, "project_delete_failed");
  auto at_hand = project_at_hand(context, id);
  if (auto* failure = std::get_if<std::string>(&at_hand)) return work.fail(*failure);
  const FoundProject& found = std::get<ProjectAtHand>(at_hand).found;
  const std::vector<index::Capture>& captures = std::get<ProjectAtHand>(at_hand).captures;
  const platform::HeldFolder holding = hold_project_folder(found.project);
  if (!holding.folder) return work.fail(project_not_held_text(holding.error));
  const platform::FolderHandle& held = *holding.folder;

  const fs::path folder = project_folder_path(found.project);
  const std::string label = item_name_text(folder);
  const std::string& root = found.library->library().root();
  // Journalled before anything goes to the Trash, so that the next start finds what a step a crash cut short held
  // there.
  std::vector<JournalledTrash> going;
  if (!keep_captures) {
    for (const index::Capture& capture : captures) going.push_back({capture_file_path(capture).native(), false, 0});
  }
  going.push_back({folder.native(), true, 0});
  const auto journalled = JournalEntry::begin(going);
  if (const auto* refused = std::get_if<std::error_code>(&journalled)) {
    return work.fail(platform::os_error_text(*refused));
  }
  std::optional<std::string> failure;
  // The ids of the captures dealt with: moved out, or sent to the Trash.
  std::vector<std::string> handled;
  for (const index::Capture& capture : captures) {
    const fs::path path = capture_file_path(capture);
    // A folder given over to a link, or renamed, since the project was held is no longer the project: the
    // deletion stops there as for a project gone, before the move or the Trash finds the capture gone.
    if (!held.is_at(folder) || platform::leads_through_link(root, path)) {
      failure = kProjectMissingText;
      break;
    }
    if (keep_captures) {
      // The move reaches the file through its folder held, so a link put at the folder's name meanwhile is not
      // followed.
      const CaptureMoveOutcome moved =
          move_capture_to_folder(context.metadata, context.collections, root, capture, root);
      if (!moved.moved) {
        failure = project_kept_text(label, handled.size(), true, item_name_text(path),
                                    file_op_error_text(moved.error.value_or(not_found_at(path))));
        break;
      }
    } else if (const RecycleResult result = recycle_capture(root, capture)) {
      failure = project_kept_text(label, handled.size(), false, item_name_text(path), *result);
      break;
    }
    handled.push_back(capture.id);
  }

  // What is left is read through the folder held, and the folder goes only while its name still holds it: a link
  // or another folder put at its name is neither listed as the project's nor sent to the Trash.
  std::optional<std::string> summary;
  if (!failure) {
    std::vector<std::string> entries;
    collect_folder_entries(held.reach(), "", true, entries);
    if (!entries.empty()) {
      summary = leftovers_summary(found.project.name, captures.size(), keep_captures, entries);
    } else if (!held.is_at(folder)) {
      failure = kProjectMissingText;
    } else if (const RecycleResult result = recycle_held_folder(folder, held)) {
      failure = project_folder_not_recycled_text(label, *result);
    } else {
      keep_late_arrivals(held.reach(), root);
    }
  }
  std::get<JournalEntry>(journalled).drop();
  // Only the captures that went to the Trash lose their records; those a stop left behind keep theirs.
  if (!keep_captures) {
    for (const std::string& capture_id : handled) {
      forget_capture_metadata(context.metadata, capture_id);
      remove_captures_from_collections(context.collections, capture_id);
    }
  }
  library::request_rescan(found.library->library(), false);
  if (failure) return work.fail(*failure);

  if (!summary) set_project_appearance(context.metadata, id, std::nullopt);
  work.finish();
  const char* kept = captures.empty() ? "none" : keep_captures ? "kept" : "recycled";
  record_statistics(context.record, statistics_event("project_deleted", {{"captures", kept}}));
  return CommandResult::success(summary ? Json(*summary) : Json(nullptr));
}

CommandResult project_unmanaged(const FileOpsContext& context, const std::string& id) {
  auto lookup = find_project(context.libraries, id);
  if (auto* missing = std::get_if<std::string>(&lookup)) return CommandResult::failure(*missing);
  std::vector<std::string> entries;
  collect_folder_entries(project_folder_path(std::get<FoundProject>(lookup).project), "", false, entries);
  return CommandResult::success(Json(entries));
}

CommandResult project_reveal(const FileOpsContext& context, const std::string& id) {
  auto lookup = find_project(context.libraries, id);
  if (auto* missing = std::get_if<std::string>(&lookup)) return CommandResult::failure(*missing);
  if (auto error = context.opener.reveal_item(project_folder_path(std::get<FoundProject>(lookup).project))) {
    return CommandResult::failure(*error);
  }
  return CommandResult::success(nullptr);
}

}  // namespace glimbra::fileops
