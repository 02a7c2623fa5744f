/*
 * Turns the capture formats into their lower-case names, and tells a file's format from its
 * extension. Case is ignored for ASCII letters only, with no locale involved.
 */
#include "index/capture_format.h"

namespace glimbra::index {

namespace {

// Only A to Z are lowered, so other bytes, UTF-8 included, must match exactly, and `lower` must
// already be lower case.
bool equals_ascii_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

const char* capture_format_text(CaptureFormat format) {
  switch (format) {
    case CaptureFormat::png:
      return "png";
    case CaptureFormat::jpeg:
      return "jpeg";
    case CaptureFormat::pdf:
      return "pdf";
  }
  // Reached only by a value outside the enum, which is written as "png".
  return "png";
}

std::optional<CaptureFormat> capture_format_of(std::string_view file_name) {
  // The directory part is dropped first, so a dot in a folder name ("a.b/shot") is not taken for
  // an extension.
  if (const size_t slash = file_name.rfind('/'); slash != std::string_view::npos)
    file_name = file_name.substr(slash + 1);
  const size_t dot = file_name.rfind('.');
  // A dot at 0 is a hidden name such as ".png", with no extension. "shot.PNG" gives "PNG", which
  // matches png; "shot." gives an empty extension, which matches nothing.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view ext = file_name.substr(dot + 1);
  if (equals_ascii_lower(ext, "png")) return CaptureFormat::png;
  if (equals_ascii_lower(ext, "jpg") || equals_ascii_lower(ext, "jpeg")) return CaptureFormat::jpeg;
  if (equals_ascii_lower(ext, "pdf")) return CaptureFormat::pdf;
  return std::nullopt;
}

}  // namespace glimbra::index
