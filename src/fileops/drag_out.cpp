/*
 * Checks the requested captures before handing their files to the host's drag. The ids are looked
 * up across the libraries, and the first problem stops the whole batch with a reply naming it:
 * every capture missing, a file that is no longer the capture's, or an online-only file. Only a
 * failure of the drag itself fails the command; a released button and a finished drag both succeed
 * and differ only in "started".
 */
#include "fileops/drag_out.h"

#include "fileops/capture_commands.h"
#include "fileops/capture_folder.h"
#include "fileops/file_op_error.h"

namespace glimbra::fileops {

namespace {

// "needsAction" is set only for the online-only problem, which the user can resolve by keeping the
// file on this computer.
Json reply(bool started, Json problem, bool needs_action) {
  Json out = Json::object();
  out["started"] = started;
  out["problem"] = std::move(problem);
  out["needsAction"] = needs_action;
  return out;
}

}  // namespace

std::string drag_online_only_text(const std::string& file_name) {
  return quoted_name(file_name) +
         " is online only, so Glimbra Pro did not download it to drag it. Make it available on this computer first.";
}

CommandResult captures_drag_out(const LibrarySources& sources, const std::vector<std::string>& ids,
                                const DragFiles& drag) {
  std::vector<index::Capture> found;
  for (const std::string& id : unique_ids(ids)) {
    if (auto capture = find_capture(sources, id)) found.push_back(std::move(capture->capture));
  }
  // Ids that no library finds are skipped; the reply says the captures are missing only when none
  // was found.
  if (found.empty()) {
    release_library_guard(sources);
    return CommandResult::success(reply(false, kCapturesMissingText, false));
  }
  std::vector<std::filesystem::path> files;
  for (const index::Capture& capture : found) {
    const std::filesystem::path path = capture_file_path(capture);
    // Another file put at the capture's name is not the capture: it is not handed to another app.
    if (check_capture_file(capture, {std::nullopt, path})) {
      release_library_guard(sources);
      return CommandResult::success(reply(false, file_op_error_text(FileOpError::not_found(capture.filename)), false));
    }
    // Files already checked are not dragged either: one offline capture stops the whole batch.
    if (capture.is_offline) {
      return CommandResult::success(reply(false, drag_online_only_text(capture.filename), true));
    }
    files.push_back(path);
  }
  // Blocks until the user drops or cancels, or returns at once if the primary button was already
  // released.
  const DragOutcome outcome = drag(files);
  switch (outcome.kind) {
    case DragOutcome::Kind::button_released:
      // The button was let go before the drag could start: neither started nor a problem to show.
      return CommandResult::success(reply(false, nullptr, false));
    case DragOutcome::Kind::finished:
      return CommandResult::success(reply(true, nullptr, false));
    case DragOutcome::Kind::failed:
      break;
  }
  return CommandResult::failure(outcome.error);
}

}  // namespace glimbra::fileops
