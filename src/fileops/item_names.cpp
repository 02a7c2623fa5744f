/*
 * Checks and cleans a name the user typed and builds numbered file names. validate_item_name trims
 * the name and drops a typed copy of the expected extension. It then rejects an empty name,
 * forbidden characters, a leading dot and a reserved device stem. It also rejects a name over 255
 * UTF-16 units or 255 bytes once the extension is added. split_file_name and numbered_name
 * together produce "{stem} n.{ext}" names.
 */
#include "fileops/item_names.h"

#include <array>
#include <vector>

#include "text/text_trim.h"
#include "text/unicode_case.h"
#include "text/utf8.h"

namespace glimbra::fileops {

namespace {

constexpr std::size_t kMaxNameUnits = 255;
constexpr std::size_t kMaxNameBytes = 255;

constexpr std::array<std::string_view, 22> kReservedDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

std::string_view trim_trailing_dots_and_blanks(std::string_view name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  return name;
}

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < text.size();) out.push_back(utf8::decode_next(text, pos));
  return out;
}

// Byte offset where the last `count` characters of `text` begin.
std::size_t start_of_last(std::string_view text, std::size_t count) {
  // Records the byte offset where each code point starts; callers must pass a count no larger than
  // the number of code points.
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < text.size();) {
    starts.push_back(pos);
    utf8::decode_next(text, pos);
  }
  return starts[starts.size() - count];
}

bool is_forbidden(char32_t c) {
  // Every control character below 0x20 counts as forbidden, as do the nine listed characters.
  if (c < 0x20) return true;
  switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
      return true;
    default:
      return false;
  }
}

bool equals_ascii_case_insensitive(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds only ASCII letters, which is enough because every reserved name is ASCII.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  // Code points above 0xFFFF take a surrogate pair, so they count as two units.
  for (char32_t c : code_points(text)) units += c > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace

std::variant<std::string, FileOpError> validate_item_name(std::string_view typed, std::string_view extension) {
  using Kind = FileOpError::Kind;
  std::string_view name = trim_trailing_dots_and_blanks(trim_white_space(typed));
  if (!extension.empty()) {
    const std::string suffix = std::string(".").append(extension);
    const std::size_t suffix_chars = code_points(suffix).size();
    const std::size_t name_chars = code_points(name).size();
    // Example: extension "png" and typed "Shot.PNG": the suffix ".png" is 4 characters and the
    // name is 8, so the last 4 are compared lowercased and match, leaving "Shot". Typed ".png" is
    // not longer than the suffix, so it stays and is later refused as LeadingDot.
    if (name_chars > suffix_chars) {
      const std::size_t start = start_of_last(name, suffix_chars);
      if (unicode::to_lower(name.substr(start)) == unicode::to_lower(suffix)) {
        // Trims again, so that "Shot .png" gives "Shot" rather than "Shot ".
        name = trim_trailing_dots_and_blanks(name.substr(0, start));
      }
    }
  }
  if (name.empty()) return FileOpError::of(Kind::EmptyName);
  for (char32_t c : code_points(name)) {
    if (is_forbidden(c)) return FileOpError::of(Kind::ForbiddenCharacters);
  }
  if (name.front() == '.') return FileOpError::of(Kind::LeadingDot);

  // The name starts with neither white space nor ".", so trimming the stem only drops its trailing space.
  const std::string_view stem = trim_white_space(name.substr(0, name.find('.')));
  for (std::string_view reserved : kReservedDeviceNames) {
    if (equals_ascii_case_insensitive(stem, reserved)) return FileOpError{Kind::ReservedName, std::string(stem), {}};
  }

  std::string full(name);
  if (!extension.empty()) full.append(".").append(extension);
  // Both limits apply to the name with its extension: 100 characters of 3 bytes each are 100 units
  // but 300 bytes, so the name is TooLong.
  if (utf16_units(full) > kMaxNameUnits || full.size() > kMaxNameBytes) return FileOpError::of(Kind::TooLong);
  return std::string(name);
}

std::string_view name_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  // A dot at position 0, as in ".hidden", marks no extension.
  if (dot == std::string_view::npos || dot == 0) return {};
  return file_name.substr(dot + 1);
}

NameParts split_file_name(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  // "a." has a dot but an empty extension, so numbered_name leaves the dot out: "a." with 2 gives
  // "a 2".
  if (dot == std::string_view::npos || dot == 0) return NameParts{std::string(file_name), {}, false};
  return NameParts{std::string(file_name.substr(0, dot)), std::string(file_name.substr(dot + 1)), true};
}

std::string numbered_name(const NameParts& parts, unsigned n) {
  // Example: {"Shot", "png", true} with 3 gives "Shot 3.png".
  std::string name = parts.stem + " " + std::to_string(n);
  if (parts.has_dot && !parts.extension.empty()) name += "." + parts.extension;
  return name;
}

}  // namespace glimbra::fileops
