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

// One project's deletion: the project as the snapshot lists it, its folder held, its captures and the user's choice.
struct Deletion {
  const FileOpsContext& context;
  const FoundProject& found;
  const platform::FolderHandle& held;
  const std::vector<index::Capture>& captures;
  bool keep_captures;

  fs::path folder() const { return project_folder_path(found.project); }
  const std::string& root() const { return found.library->library().root(); }
};

// What goes to the Trash: the captures, unless they are kept, then the folder.
std::vector<JournalledTrash> trash_items(const Deletion& deletion) {
  std::vector<JournalledTrash> going;
  if (!deletion.keep_captures) {
    for (const index::Capture& capture : deletion.captures) {
      going.push_back({capture_file_path(capture).native(), false, 0});
    }
  }
  going.push_back({deletion.folder().native(), true, 0});
  return going;
}

// The ids of the captures dealt with (moved out, or sent to the Trash), in order, and the failure that stopped at
// the next one.
struct CapturesDealtWith {
  std::vector<std::string> handled;
  std::optional<std::string> failure;
};

// Moves each capture out into the Glimbra folder, or sends it to the Trash, in order, each once its file has stood
// still (a program still writing it would otherwise go on in a new file at the old name); stops at the first that
// cannot be.
CapturesDealtWith deal_with_captures(const Deletion& deletion) {
  CapturesDealtWith dealt;
  const fs::path folder = deletion.folder();
  const std::string label = item_name_text(folder);
  const std::string& root = deletion.root();
  for (const index::Capture& capture : deletion.captures) {
    const fs::path path = capture_file_path(capture);
    // A folder given over to a link, or renamed, since the project was held is no longer the project: the
    // deletion stops there as for a project gone, before the move or the Trash finds the capture gone.
    if (!deletion.held.is_at(folder) || platform::leads_through_link(root, path)) {
      dealt.failure = kProjectMissingText;
      break;
    }
    if (deletion.keep_captures) {
      // The move reaches the file through its folder held, so a link put at the folder's name meanwhile is not
      // followed.
      const FileOpsContext& context = deletion.context;
      const CaptureMoveOutcome moved =
          move_capture_to_folder(context.metadata, context.collections, root, capture, root);
      if (!moved.moved) {
        dealt.failure = project_kept_text(label, dealt.handled.size(), true, item_name_text(path),
                                          file_op_error_text(moved.error.value_or(not_found_at(path))));
        break;
      }
    } else if (const RecycleResult result = recycle_capture(root, capture)) {
      dealt.failure = project_kept_text(label, dealt.handled.size(), false, item_name_text(path), *result);
      break;
    }
    dealt.handled.push_back(capture.id);
  }
  return dealt;
}

// What became of the folder: kept, with the sentence that says why; not sent to the Trash, with the failure; or
// neither, once it went.
struct FolderDealtWith {
  std::optional<std::string> summary;
  std::optional<std::string> failure;
};

// Once the captures are dealt with, the folder goes to the Trash when nothing else is left in it. What is left is read
// through the folder held, and the folder goes only while its name still holds it: a link or another folder put at
// its name is neither listed as the project's nor sent to the Trash.
FolderDealtWith deal_with_folder(const Deletion& deletion) {
  const platform::FolderHandle& held = deletion.held;
  std::vector<std::string> entries;
  collect_folder_entries(held.reach(), "", true, entries);
  if (!entries.empty()) {
    return {leftovers_summary(deletion.found.project.name, deletion.captures.size(), deletion.keep_captures, entries),
            std::nullopt};
  }
  const fs::path folder = deletion.folder();
  if (!held.is_at(folder)) return {std::nullopt, kProjectMissingText};
  if (const RecycleResult result = recycle_held_folder(folder, held)) {
    return {std::nullopt, project_folder_not_recycled_text(item_name_text(folder), *result)};
  }
  keep_late_arrivals(held.reach(), deletion.root());
  return {};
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
  const Deletion deletion{context, found, *holding.folder, captures, keep_captures};

  // Journalled before anything goes to the Trash, so that the next start finds what a step a crash cut short held
  // there.
  const auto journalled = JournalEntry::begin(trash_items(deletion));
  if (const auto* refused = std::get_if<std::error_code>(&journalled)) {
    return work.fail(platform::os_error_text(*refused));
  }
  CapturesDealtWith dealt = deal_with_captures(deletion);
  FolderDealtWith folder;
  if (!dealt.failure) folder = deal_with_folder(deletion);
  const std::optional<std::string>& failure = dealt.failure ? dealt.failure : folder.failure;
  std::get<JournalEntry>(journalled).drop();
  // Only the captures that went to the Trash lose their records; those a stop left behind keep theirs.
  if (!keep_captures) {
    for (const std::string& capture_id : dealt.handled) {
      forget_capture_metadata(context.metadata, capture_id);
      remove_captures_from_collections(context.collections, capture_id);
    }
  }
  library::request_rescan(found.library->library(), false);
  if (failure) return work.fail(*failure);

  if (!folder.summary) set_project_appearance(context.metadata, id, std::nullopt);
  work.finish();
  const char* kept = captures.empty() ? "none" : keep_captures ? "kept" : "recycled";
  record_statistics(context.record, statistics_event("project_deleted", {{"captures", kept}}));
  return CommandResult::success(folder.summary ? Json(*folder.summary) : Json(nullptr));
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
