/*
 * Turns each FileOpError kind into the exact sentence the page shows, with names in curly quotes,
 * and maps errno values to the short reasons used inside those sentences. item_name_text supplies
 * the names, taken from the last path component.
 */
#include "fileops/file_op_error.h"

#include <cerrno>

#include "platform/os_error.h"
#include "platform/path_text.h"

namespace glimbra::fileops {

namespace {

std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }

// Names the folder that holds the copy, which is the parent of the copy's path.
std::string both_copies_sentence(const std::filesystem::path& copy) {
  return "a copy was made in " + quoted(item_name_text(copy.parent_path())) +
         ", but the original could not be removed and the copy could not be taken back, so both copies exist "
         "now. Glimbra Pro won\u2019t copy it again while both are there; remove one of them to carry on.";
}

}  // namespace

std::string item_name_text(const std::filesystem::path& path) {
  std::filesystem::path name = path.filename();
  // A path ending in a separator, such as "/a/b/", has an empty filename, so the name comes from
  // its parent "/a/b", giving "b"; for "/" there is no relative part and the name stays empty.
  if (name.empty() && path.has_relative_path()) name = path.parent_path().filename();
  return platform::path_to_string_lossy(name);
}

FileOpError not_found_at(const std::filesystem::path& path) { return FileOpError::not_found(item_name_text(path)); }

std::string file_op_error_text(const FileOpError& error) {
  using Kind = FileOpError::Kind;
  switch (error.kind) {
    case Kind::EmptyName:
      return "Please enter a name.";
    case Kind::ForbiddenCharacters:
      return "Please enter a name without any of these characters: \\ / : * ? \" < > |";
    case Kind::LeadingDot:
      return "Please enter a name that does not start with \u201C.\u201D.";
    case Kind::ReservedName:
      // For ReservedName, the text holds the stem as typed, so the user sees their own spelling
      // quoted.
      return quoted(error.text) + " is a reserved name. Please choose another name.";
    case Kind::TooLong:
      return "That name is too long for the system. Please choose a shorter one.";
    case Kind::AlreadyExists:
      return "An item named " + quoted(error.text) + " already exists in that location.";
    case Kind::NotFound:
      return quoted(error.text) + " can no longer be found. It may have been moved or deleted outside Glimbra Pro.";
    case Kind::Message:
      return error.text;
    case Kind::SourceNotRemoved:
      return "Glimbra Pro could not remove the original (" + error.text +
             "), so it was left where it was and nothing was moved";
    // Both stranded kinds share one sentence built from the copy's path; the reason carried by
    // Stranded is not shown.
    case Kind::Stranded:
    case Kind::StrandedCopyPresent:
      return both_copies_sentence(error.path);
  }
  // Reached only if `kind` holds a value outside the enumerators listed.
  return error.text;
}

std::string file_error_reason(int error_number) {
  // Busy errors read as the file being open in another app, matching the in-use refusal of a move.
  if (error_number == EBUSY || error_number == ETXTBSY) return kInUseText;
  if (error_number == EACCES || error_number == EPERM) return "the system denied access to it";
  return platform::os_error_text(error_number);
}

}  // namespace glimbra::fileops
