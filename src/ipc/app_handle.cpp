/*
 * Parses hex colour text and supplies AppHandle's default drag-out, which answers that the window
 * is missing.
 */
#include "ipc/app_handle.h"

namespace glimbra {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<Rgba> parse_hex_color(const std::string& text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  std::uint8_t parts[4] = {0, 0, 0, 255};
  // Each pair of digits fills the next channel, and with six digits alpha stays 255, so "#ff8000"
  // gives 255, 128, 0, 255.
  for (std::size_t i = 1, part = 0; i < text.size(); i += 2, ++part) {
    int high = hex_digit(text[i]), low = hex_digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    parts[part] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Rgba{parts[0], parts[1], parts[2], parts[3]};
}

DragOutResult AppHandle::drag_files_out(const std::string& window_label, const std::vector<std::filesystem::path>&) {
  // button_released stays false, so a caller takes the error as the reason.
  return DragOutResult{false, "window not found: " + window_label};
}

}  // namespace glimbra
