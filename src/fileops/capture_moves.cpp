#include "fileops/capture_moves.h"

#include <chrono>
#include <system_error>

#include "collections/memberships.h"
#include "fileops/capture_folder.h"
#include "fileops/capture_ids.h"
#include "fileops/file_moves.h"
#include "fileops/move_journal.h"
#include "fileops/quiet_period.h"
#include "fileops/recent_moves.h"
#include "fileops/sources.h"
#include "platform/file_stamp.h"
#include "platform/file_state.h"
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

using Clock = std::chrono::steady_clock;

// A capture of the batch that is to move: its place in the batch, its journal entry when its file could be read,
// and its file as the batch found it, standing still since the scan listed it so, or else since the batch began:
// the time the captures before it take to move counts towards its quiet period.
struct GoingCapture {
  std::size_t index = 0;
  std::optional<std::size_t> entry;
  std::optional<platform::QuietSource::Seen> seen;
};

platform::QuietSource::Seen seen_at_start(const index::Capture& capture, const platform::FileStamp& state,
                                          Clock::time_point start) {
  const bool as_listed = capture.listed_since_ns != 0 && capture.device == static_cast<std::uint64_t>(state.device) &&
                         capture.inode == static_cast<std::uint64_t>(state.inode) &&
                         capture.changed_ns == state.changed_ns;
  const Clock::time_point since =
      as_listed ? Clock::time_point(std::chrono::nanoseconds(capture.listed_since_ns)) : start;
  return {state.device, state.inode, state.changed_ns, since};
}

// The captures that go, each with its journal entry in `entries`; the others get their outcome now.
std::vector<GoingCapture> captures_going(MetadataStore& metadata, const std::string& root,
                                         const std::vector<index::Capture>& captures, const fs::path& target_folder,
                                         std::vector<CaptureMoveOutcome>& outcomes,
                                         std::vector<JournalledMove>& entries) {
  const Clock::time_point start = Clock::now();
  std::vector<GoingCapture> going;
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
    GoingCapture& one = going.emplace_back(GoingCapture{i, std::nullopt, std::nullopt});
    // A source that cannot be read gets no entry and fails as it moves.
    const auto state = platform::stamp_of_item(source);
    if (!state) continue;
    one.entry = entries.size();
    one.seen = seen_at_start(captures[i], *state, start);
    entries.push_back(JournalledMove{source.native(), *state, state->device, state->inode, target_folder.native(), root,
                                     captures[i].id});
  }
  return going;
}

// None once the capture's file has stood still for the quiet period: a program still writing it, even one that
// closes the file between its writes and opens it again by its name, would otherwise go on in a new file at the
// old name and leave neither whole. `seen` then tells the file as it stood still, so a copy to another volume that
// must see it stand still does not wait all over again. The refusal when it never stood still while the move waited.
std::optional<FileOpError> wait_until_written(const fs::path& file, std::optional<platform::QuietSource::Seen>& seen) {
  platform::QuietSource quiet{quiet_period(), seen};
  if (platform::wait_until_file_still(file, quiet) == std::errc::device_or_resource_busy) {
    return FileOpError::message(kInUseText);
  }
  // A file that cannot be looked at is left to the move, which tells why.
  seen = quiet.seen;
  return std::nullopt;
}

// What the moves of a batch leave for the records to follow.
struct BatchMoves {
  std::vector<IdChange> changes;
  std::vector<std::size_t> moved_at;
  bool stranded_recorded = false;
};

// Moves one capture of the batch, reached through its folder held so that a link put at the folder's name since
// the batch began is not followed, and only while it is still the capture's own file, not another put at its name.
CaptureMoveOutcome move_one(MetadataStore& metadata, const std::string& root, const index::Capture& capture,
                            const GoingCapture& going, const fs::path& target_folder, const fs::path& into,
                            const BeforeCopyPlaced& before_placed, BatchMoves& batch) {
  const fs::path source = capture_file_path(capture);
  const auto reach = reach_capture(root, capture);
  if (const auto* error = std::get_if<std::error_code>(&reach)) return {std::nullopt, failure_to_reach(source, *error)};
  const ReachedCaptureFile& reached = std::get<ReachedCaptureFile>(reach);
  std::optional<platform::QuietSource::Seen> seen = going.seen;
  if (auto busy = wait_until_written(reached.path, seen)) return {std::nullopt, std::move(*busy)};
  auto moved = move_file_into_folder(reached.path, into, before_placed, seen);
  if (auto* error = std::get_if<FileOpError>(&moved)) {
    if (error->kind == FileOpError::Kind::Stranded) {
      // The copy is named in the target folder as the library knows it, not by the way the move reached it.
      error->path = target_folder / error->path.filename();
      const std::string copy = platform::path_to_string_lossy(error->path);
      update_capture_metadata(metadata, capture.id, [&](CaptureMetadata& record) { record.strandedCopy = copy; });
      batch.stranded_recorded = true;
    }
    return {std::nullopt, std::move(*error)};
  }
  MovedCapture result{target_folder / std::get<fs::path>(moved).filename(), {}};
  // Read where the move put it, through the held target folder: never a file a link swapped in since leads to.
  result.id = moved_capture_id(root, result.path, std::get<fs::path>(moved), capture.id);
  const auto item = platform::item_identity(std::get<fs::path>(moved), false);
  if (item && result.path != source) {
    note_capture_moved(capture, root, result.path, result.id, item->device, item->inode);
  }
  batch.changes.push_back({capture.id, result.id, capture_place(root, result.path.native())});
  batch.moved_at.push_back(going.index);
  return {std::move(result), std::nullopt};
}

}  // namespace

std::vector<CaptureMoveOutcome> move_captures_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                                        const std::string& root,
                                                        const std::vector<index::Capture>& captures,
                                                        const fs::path& target_folder, const fs::path& reach) {
  std::vector<CaptureMoveOutcome> outcomes(captures.size());
  const auto fail_all = [&](const std::string& text) {
    for (CaptureMoveOutcome& outcome : outcomes) outcome = {std::nullopt, FileOpError::message(text)};
    return outcomes;
  };
  if (auto problem = ensure_metadata_loaded(metadata)) return fail_all(*problem);
  if (auto problem = ensure_collections_loaded(collections)) return fail_all(*problem);

  std::vector<JournalledMove> entries;
  const std::vector<GoingCapture> going = captures_going(metadata, root, captures, target_folder, outcomes, entries);
  const std::shared_ptr<MoveJournal> journal = move_journal();
  std::vector<std::uint64_t> tokens;
  if (journal && !entries.empty()) {
    std::error_code error;
    tokens = journal->add(entries, error);
    if (error) {
      const FileOpError refused = FileOpError::message(platform::os_error_text(error.value()));
      for (const GoingCapture& one : going) outcomes[one.index] = {std::nullopt, refused};
      return outcomes;
    }
  }

  const fs::path& into = reach.empty() ? target_folder : reach;
  BatchMoves batch;
  for (const GoingCapture& one : going) {
    BeforeCopyPlaced before_placed;
    if (!tokens.empty() && one.entry) {
      before_placed = [&journal, token = tokens[*one.entry]](const platform::FileStamp& copy) {
        return journal->set_moving_file(token, copy.device, copy.inode).value();
      };
    }
    outcomes[one.index] = move_one(metadata, root, captures[one.index], one, target_folder, into, before_placed, batch);
  }

  const Carry carry = rekey_captures(metadata, collections, batch.changes);
  const std::optional<std::string>& failure = carry.failure;
  if (failure) {
    for (const std::size_t i : batch.moved_at) outcomes[i].error = FileOpError::message(*failure);
  }
  // The entries go only once the records are on disk under the new ids (or naming a stranded copy); until then a
  // crash finds them. A batch that recorded nothing saves nothing: what the caller changed just before (a rule's
  // id, recorded ahead of its move and taken back when the move fails) is not this batch's to write.
  const bool recorded = !batch.changes.empty() || batch.stranded_recorded;
  if (!failure && (!recorded || !flush_metadata_if_dirty(metadata)) && journal) journal->drop(tokens);
  return outcomes;
}

std::optional<FileOpError> wait_until_capture_written(const index::Capture& capture, const fs::path& reached) {
  const auto state = platform::stamp_of_item(reached);
  if (!state) return std::nullopt;
  std::optional<platform::QuietSource::Seen> seen = seen_at_start(capture, *state, Clock::now());
  return wait_until_written(reached, seen);
}

CaptureMoveOutcome move_capture_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                          const std::string& root, const index::Capture& capture,
                                          const fs::path& target_folder, const fs::path& reach) {
  return std::move(move_captures_to_folder(metadata, collections, root, {capture}, target_folder, reach).front());
}

}  // namespace glimbra::fileops
