/*
 * Resolves a capture id to its file, refusing when the file at that path is no longer the
 * capture's own, and hands that file to the system to open or to show in its folder; it also
 * checks and opens web addresses. Each command either returns failure text or records a
 * "capture_opened" statistics event with its action and succeeds with no payload.
 */
#include "fileops/open_commands.h"

#include "fileops/capture_commands.h"
#include "fileops/capture_folder.h"
#include "fileops/file_op_error.h"
#include "text/text_trim.h"
#include "text/web_address.h"

namespace glimbra::fileops {

namespace {

namespace fs = std::filesystem;

using Opening = std::function<std::optional<std::string>(const fs::path&)>;

using NoApplication = std::string (*)(const std::string& file_name);

// Shared by open and reveal: the opening callback returns text only when it fails, and the
// statistics event is recorded only once the system has taken the file.
CommandResult hand_capture_to(const FileOpsContext& context, const std::string& id, const Opening& opening,
                              NoApplication no_application, const char* action) {
  auto path = capture_path_for_open(context.libraries, id);
  if (auto* failure = std::get_if<std::string>(&path)) return CommandResult::failure(*failure);
  const fs::path& file = std::get<fs::path>(path);
  // The system's own reason, in the program's language rather than the page's, would only say that in other words.
  if (opening(file)) return CommandResult::failure(no_application(item_name_text(file)));
  record_statistics(context.record, statistics_event("capture_opened", {{"action", action}}));
  return CommandResult::success(nullptr);
}

// Only bytes 0x00–0x1F and 0x7F count, so a tab in "a\tb" is refused while UTF-8 bytes above 0x7F
// pass.
bool has_control_character(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::string nothing_opened_text(const std::string& file_name) {
  return "No application could open " + quoted_name(file_name) + ".";
}

std::string nothing_showed_text(const std::string& file_name) {
  return "No application could show " + quoted_name(file_name) + " in its folder.";
}

// On both failures the library guard is released before the text is returned; on success it is
// left as it is.
std::variant<fs::path, std::string> capture_path_for_open(const LibrarySources& sources, const std::string& id) {
  const std::optional<FoundCapture> found = find_capture(sources, id);
  if (!found) {
    release_library_guard(sources);
    return std::string(kCaptureMissingText);
  }
  const fs::path path = capture_file_path(found->capture);
  // Another file put at the capture's name is not the capture: the system is not handed it.
  if (check_capture_file(found->capture, {std::nullopt, path})) {
    release_library_guard(sources);
    return file_op_error_text(FileOpError::not_found(found->capture.filename));
  }
  return path;
}

CommandResult capture_open(const FileOpsContext& context, const std::string& id) {
  return hand_capture_to(context, id, context.opener.open_path, nothing_opened_text, "opened");
}

CommandResult capture_reveal(const FileOpsContext& context, const std::string& id) {
  return hand_capture_to(context, id, context.opener.reveal_item, nothing_showed_text, "revealed");
}

CommandResult open_source_url(const FileOpsContext& context, const std::string& url) {
  const std::string_view trimmed = trim_white_space(url);
  // The address is trimmed before the check, so outer spaces are accepted, but a control character
  // left inside still refuses it.
  if (!is_web_address(trimmed) || has_control_character(trimmed)) {
    return CommandResult::failure("Only web addresses can be opened.");
  }
  // open_url returns text only on failure, and that text is passed on unchanged.
  if (auto error = context.opener.open_url(std::string(trimmed))) return CommandResult::failure(*error);
  record_statistics(context.record, statistics_event("capture_opened", {{"action", "source_opened"}}));
  return CommandResult::success(nullptr);
}

}  // namespace glimbra::fileops
