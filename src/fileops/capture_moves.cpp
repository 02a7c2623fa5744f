#include "fileops/capture_moves.h"

#include <chrono>
#include <system_error>

#include "collections/memberships.h"
#include "fileops/capture_folder.h"
#include "fileops/capture_ids.h"
#include "fileops/file_moves.h"
#include "fileops/move_journal.h"
#include "fileops/recent_moves.h"
#include "fileops/sources.h"
#include "fileops/written_captures.h"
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

// One capture of the batch and where its move stands.
struct BatchCapture {
  const index::Capture* capture = nullptr;
  // Its journal entry, when its file could be read as the batch began, and the entry's token once written.
  std::optional<JournalledMove> entry;
  std::optional<std::uint64_t> token;
  CaptureMoveOutcome outcome;
  // Where its records go once its file moved.
  std::optional<IdChange> change;
  // Its move left two copies, which its record now names.
  bool stranded = false;
};

// What the moves of one batch share.
struct Batch {
  MetadataStore& metadata;
  const std::string& root;
  // The target as the library knows it, and as the moves reach it (through the held folder when there is one).
  const fs::path& target_folder;
  const fs::path& into;
  std::shared_ptr<MoveJournal> journal;
};

// The captures of the batch, in its order, each with its wait for its file to stand still: those that go waiting,
// with their journal entries and their files as first found, standing still since the scan listed them so or else
// since now; the others with their outcome already.
void batch_captures(MetadataStore& metadata, const std::string& root, const std::vector<index::Capture>& captures,
                    const fs::path& target_folder, std::vector<BatchCapture>& batch,
                    std::vector<AwaitedCapture>& awaited) {
  const auto start = std::chrono::steady_clock::now();
  batch.resize(captures.size());
  awaited.resize(captures.size());
  for (std::size_t i = 0; i < captures.size(); ++i) {
    BatchCapture& one = batch[i];
    one.capture = &captures[i];
    awaited[i] = {&root, &captures[i], false, std::nullopt};
    if (auto stopped = stranded_copy_check(metadata, captures[i])) {
      one.outcome = std::move(*stopped);
      continue;
    }
    const fs::path source = capture_file_path(captures[i]);
    if (platform::leads_through_link(root, source)) {
      one.outcome = {std::nullopt, not_found_at(source)};
      continue;
    }
    awaited[i].waiting = true;
    // A source that cannot be read gets no entry and fails as it moves.
    const auto state = platform::stamp_of_item(source);
    if (!state) continue;
    awaited[i].seen = seen_at_start(captures[i], *state, start);
    one.entry = JournalledMove{source.native(),        *state, state->device, state->inode,
                               target_folder.native(), root,   captures[i].id};
  }
}

// Writes the entries of the batch in one journal write, before the first file moves: no error, or why the journal
// refused them (nothing may move then).
std::error_code journal_batch(MoveJournal& journal, std::vector<BatchCapture>& batch) {
  std::vector<JournalledMove> entries;
  for (const BatchCapture& one : batch) {
    if (one.entry) entries.push_back(*one.entry);
  }
  if (entries.empty()) return {};
  std::error_code error;
  const std::vector<std::uint64_t> tokens = journal.add(entries, error);
  if (error) return error;
  auto token = tokens.begin();
  for (BatchCapture& one : batch) {
    if (one.entry && token != tokens.end()) one.token = *token++;
  }
  return {};
}

// Moves a capture whose file has stood still (as last seen: `seen`), reached through its folder held so that a link
// put at the folder's name since the batch began is not followed, and only while it is still the capture's own file,
// not another put at its name.
void move_one(const Batch& batch, BatchCapture& one, const ReachedCaptureFile& reached,
              const std::optional<platform::QuietSource::Seen>& seen) {
  const index::Capture& capture = *one.capture;
  BeforeCopyPlaced before_placed;
  if (batch.journal && one.token) {
    before_placed = [journal = batch.journal, token = *one.token](const platform::FileStamp& copy) {
      return journal->set_moving_file(token, copy.device, copy.inode).value();
    };
  }
  auto moved = move_file_into_folder(reached.path, batch.into, before_placed, seen);
  if (auto* error = std::get_if<FileOpError>(&moved)) {
    if (error->kind == FileOpError::Kind::Stranded) {
      // The copy is named in the target folder as the library knows it, not by the way the move reached it.
      error->path = batch.target_folder / error->path.filename();
      const std::string copy = platform::path_to_string_lossy(error->path);
      update_capture_metadata(batch.metadata, capture.id, [&](CaptureMetadata& record) { record.strandedCopy = copy; });
      one.stranded = true;
    }
    one.outcome = {std::nullopt, std::move(*error)};
    return;
  }
  const fs::path source = capture_file_path(capture);
  MovedCapture result{batch.target_folder / std::get<fs::path>(moved).filename(), {}};
  // Read where the move put it, through the held target folder: never a file a link swapped in since leads to.
  result.id = moved_capture_id(batch.root, result.path, std::get<fs::path>(moved), capture.id);
  const auto item = platform::item_identity(std::get<fs::path>(moved), false);
  if (item && result.path != source) {
    note_capture_moved(capture, batch.root, result.path, result.id, item->device, item->inode);
  }
  one.change = IdChange{capture.id, result.id, capture_place(batch.root, result.path.native())};
  one.outcome = {std::move(result), std::nullopt};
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

  std::vector<BatchCapture> batch;
  std::vector<AwaitedCapture> awaited;
  batch_captures(metadata, root, captures, target_folder, batch, awaited);
  const auto outcomes_of_batch = [&] {
    for (std::size_t i = 0; i < batch.size(); ++i) outcomes[i] = std::move(batch[i].outcome);
    return outcomes;
  };
  const Batch shared{metadata, root, target_folder, reach.empty() ? target_folder : reach, move_journal()};
  if (shared.journal) {
    if (const std::error_code error = journal_batch(*shared.journal, batch)) {
      const FileOpError refused = FileOpError::message(platform::os_error_text(error.value()));
      for (std::size_t i = 0; i < batch.size(); ++i) {
        if (awaited[i].waiting) batch[i].outcome = {std::nullopt, refused};
      }
      return outcomes_of_batch();
    }
  }
  // Each file moves once it has stood still, so that a program still writing it, even one that closes the file
  // between its writes and opens it again by its name, does not go on in a new file at the old name.
  act_once_written(awaited, [&](std::size_t i, WrittenFile file) {
    if (const auto* error = std::get_if<std::error_code>(&file)) {
      batch[i].outcome = {std::nullopt, failure_to_reach(capture_file_path(captures[i]), *error)};
      return;
    }
    move_one(shared, batch[i], std::get<ReachedCaptureFile>(file), awaited[i].seen);
  });

  std::vector<IdChange> changes;
  std::vector<std::uint64_t> tokens;
  bool stranded = false;
  for (const BatchCapture& one : batch) {
    if (one.token) tokens.push_back(*one.token);
    stranded = stranded || one.stranded;
    if (one.change) changes.push_back(*one.change);
  }
  const std::optional<std::string> failure = rekey_captures(metadata, collections, changes).failure;
  if (failure) {
    for (BatchCapture& one : batch) {
      if (one.change) one.outcome.error = FileOpError::message(*failure);
    }
  }
  // The entries go only once the records are on disk under the new ids (or naming a stranded copy); until then a
  // crash finds them. A batch that recorded nothing saves nothing: what the caller changed just before (a rule's
  // id, recorded ahead of its move and taken back when the move fails) is not this batch's to write.
  const bool recorded = !changes.empty() || stranded;
  if (!failure && (!recorded || !flush_metadata_if_dirty(metadata)) && shared.journal) shared.journal->drop(tokens);
  return outcomes_of_batch();
}

CaptureMoveOutcome move_capture_to_folder(MetadataStore& metadata, CollectionsStore& collections,
                                          const std::string& root, const index::Capture& capture,
                                          const fs::path& target_folder, const fs::path& reach) {
  return std::move(move_captures_to_folder(metadata, collections, root, {capture}, target_folder, reach).front());
}

}  // namespace glimbra::fileops
