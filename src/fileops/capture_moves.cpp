#include "fileops/capture_moves.h"

#include <chrono>

#include "collections/memberships.h"
#include "fileops/capture_folder.h"
#include "fileops/capture_ids.h"
#include "fileops/file_moves.h"
#include "fileops/move_journal.h"
#include "fileops/recent_moves.h"
#include "fileops/sources.h"
#include "platform/item_identity.h"
#include "platform/os_error.h"
#include "platform/path_text.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

// None when the capture may move; the outcome that stops it otherwise (a copy of its last move still there).
std::optional<CaptureMoveOutcome> stranded_copy_check(MetadataStore& metadata, const index::Capture& capture) {
  const std::string stranded = metadata_get(metadata, capture.id).strandedCopy;
  if (stranded.empty()) return std::nullopt;
  if (platform::item_identity(stranded, true)) {
    return CaptureMoveOutcome{std::nullopt, FileOpError{FileOpError::Kind::StrandedCopyPresent, {}, stranded}};
  }
  update_capture_metadata(metadata, capture.id, [](CaptureMetadata& record) { record.strandedCopy.clear(); });
  return std::nullopt;
}

// The capture's file as the scan saw it stand still: a copy that cannot tell a writer by a lease waits only for what
// is left of the quiet period.
std::optional<platform::QuietSource::Seen> seen_still(const index::Capture& capture) {
  if (capture.listed_since_ns == 0) return std::nullopt;
  return platform::QuietSource::Seen{
      static_cast<dev_t>(capture.device), static_cast<ino_t>(capture.inode), capture.changed_ns,
      std::chrono::steady_clock::time_point(std::chrono::nanoseconds(capture.listed_since_ns))};
}

}  // namespace

std::vector<CaptureMoveOutcome> move_captures_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                                        const std::string& root,
                                                        const std::vector<index::Capture>& captures,
                                                        const fs::path& target_folder, const fs::path& reach) {
  const fs::path& into = reach.empty() ? target_folder : reach;
  std::vector<CaptureMoveOutcome> outcomes(captures.size());
  const auto fail_all = [&](const std::string& text) {
    for (CaptureMoveOutcome& outcome : outcomes) outcome = {std::nullopt, FileOpError::message(text)};
    return outcomes;
  };
  if (auto problem = ensure_metadata_loaded(metadata)) return fail_all(*problem);
  if (auto problem = ensure_collections_loaded(collections)) return fail_all(*problem);

  // Which captures go, each with its journal entry; a source that cannot be read gets none and fails below.
  std::vector<bool> going(captures.size(), false);
  std::vector<std::optional<std::size_t>> entry_of(captures.size());
  std::vector<JournalledMove> entries;
  for (std::size_t i = 0; i < captures.size(); ++i) {
    if (auto stopped = stranded_copy_check(metadata, captures[i])) {
      outcomes[i] = std::move(*stopped);
      continue;
    }
    const fs::path source = capture_file_path(captures[i]);
    if (platform::leads_through_link(root, source)) {
      outcomes[i] = {std::nullopt, not_found_at(source)};
      continue;
    }
    going[i] = true;
    const auto state = platform::item_state(source);
    if (!state) continue;
    entry_of[i] = entries.size();
    entries.push_back(JournalledMove{source.native(), *state, state->device, state->inode, target_folder.native(), root,
                                     captures[i].id});
  }

  const std::shared_ptr<MoveJournal> journal = move_journal();
  std::vector<std::uint64_t> tokens;
  if (journal && !entries.empty()) {
    std::error_code error;
    tokens = journal->add(entries, error);
    if (error) {
      const FileOpError refused = FileOpError::message(platform::os_error_text(error.value()));
      for (std::size_t i = 0; i < captures.size(); ++i) {
        if (going[i]) outcomes[i] = {std::nullopt, refused};
      }
      return outcomes;
    }
  }

  std::vector<IdChange> changes;
  std::vector<std::size_t> moved_at;
  bool stranded_recorded = false;
  for (std::size_t i = 0; i < captures.size(); ++i) {
    if (!going[i]) continue;
    BeforeCopyPlaced before_placed;
    if (!tokens.empty() && entry_of[i]) {
      before_placed = [&journal, token = tokens[*entry_of[i]]](const platform::FileState& copy) {
        return journal->set_moving_file(token, copy.device, copy.inode).value();
      };
    }
    // Checked where it acts: the file is reached through its folder held, so a link put at the folder's name
    // since the batch began is not followed, and it must still be the capture's own file, not another put at its
    // name.
    const fs::path source = capture_file_path(captures[i]);
    const auto reach = reach_capture(root, captures[i]);
    if (const auto* error = std::get_if<std::error_code>(&reach)) {
      outcomes[i] = {std::nullopt, failure_to_reach(source, *error)};
      continue;
    }
    const ReachedCaptureFile& reached = std::get<ReachedCaptureFile>(reach);
    auto moved = move_file_into_folder(reached.path, into, before_placed, seen_still(captures[i]));
    if (auto* error = std::get_if<FileOpError>(&moved)) {
      if (error->kind == FileOpError::Kind::Stranded) {
        // The copy is named in the target folder as the library knows it, not by the way the move reached it.
        error->path = target_folder / error->path.filename();
        const std::string copy = platform::path_to_string_lossy(error->path);
        update_capture_metadata(metadata, captures[i].id, [&](CaptureMetadata& record) { record.strandedCopy = copy; });
        stranded_recorded = true;
      }
      outcomes[i] = {std::nullopt, std::move(*error)};
      continue;
    }
    MovedCapture result{target_folder / std::get<fs::path>(moved).filename(), {}};
    // Read where the move put it, through the held target folder: never a file a link swapped in since leads to.
    result.id = moved_capture_id(root, result.path, std::get<fs::path>(moved), captures[i].id);
    const auto item = platform::item_identity(std::get<fs::path>(moved), false);
    if (item && result.path != source) {
      note_capture_moved(captures[i], root, result.path, result.id, item->device, item->inode);
    }
    changes.push_back({captures[i].id, result.id, capture_place(root, result.path.native())});
    moved_at.push_back(i);
    outcomes[i] = {std::move(result), std::nullopt};
  }

  const Carry carry = rekey_captures(metadata, collections, changes);
  const std::optional<std::string>& failure = carry.failure;
  if (failure) {
    for (const std::size_t i : moved_at) outcomes[i].error = FileOpError::message(*failure);
  }
  // The entries go only once the records are on disk under the new ids (or naming a stranded copy); until then a
  // crash finds them. A batch that recorded nothing saves nothing: what the caller changed just before (a rule's
  // id, recorded ahead of its move and taken back when the move fails) is not this batch's to write.
  const bool recorded = !changes.empty() || stranded_recorded;
  if (!failure && (!recorded || !flush_metadata_if_dirty(metadata)) && journal) journal->drop(tokens);
  return outcomes;
}

CaptureMoveOutcome move_capture_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                          const std::string& root, const index::Capture& capture,
                                          const fs::path& target_folder, const fs::path& reach) {
  return std::move(move_captures_to_folder(metadata, collections, root, {capture}, target_folder, reach).front());
}

}  // namespace glimbra::fileops
