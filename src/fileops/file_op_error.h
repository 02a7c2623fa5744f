// The one error of name checks, moves and renames, with the sentence the page shows for each, and the short
// reasons that a failed file call gives inside those sentences.
#pragma once

#include <filesystem>
#include <string>

namespace glimbra::fileops {

// Why an item is still where it was although the system reported it removed.
inline constexpr const char* kLeftInPlaceText = "the system left it where it was";

// Why an item was left alone: another app has it open (for writing, as far as a move tells), so it is busy now.
inline constexpr const char* kInUseText = "it is open in another app";

struct FileOpError {
  enum class Kind {
    EmptyName,
    ForbiddenCharacters,
    LeadingDot,
    ReservedName,  // text: the stem as typed
    TooLong,
    AlreadyExists,       // text: the name that is taken
    NotFound,            // text: the name of the missing item
    Message,             // text: a finished sentence
    SourceNotRemoved,    // text: the reason
    Stranded,            // path: the copy; text: the reason (not shown)
    StrandedCopyPresent  // path: the copy
  };
  Kind kind = Kind::Message;
  std::string text;
  std::filesystem::path path;

  static FileOpError of(Kind kind) { return {kind, {}, {}}; }
  static FileOpError message(std::string sentence) { return {Kind::Message, std::move(sentence), {}}; }
  static FileOpError not_found(std::string name) { return {Kind::NotFound, std::move(name), {}}; }
  static FileOpError already_exists(std::string name) { return {Kind::AlreadyExists, std::move(name), {}}; }
};

// The sentence of every kind, word for word as the page matches it.
std::string file_op_error_text(const FileOpError& error);

// NotFound naming the last component of `path` (empty when it has none).
FileOpError not_found_at(const std::filesystem::path& path);

// The reason a failed file call gives inside the move sentences: a file in use, access refused, or the
// system's own reason.
std::string file_error_reason(int error_number);

// The last component of a path as the page sees it (malformed bytes as U+FFFD); empty when there is none.
std::string item_name_text(const std::filesystem::path& path);

}  // namespace glimbra::fileops
