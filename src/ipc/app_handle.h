// What the back end sees of the running application, whichever host runs it (the window or the test bridge).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "ipc/runtime.h"

namespace glimbra {

enum class Theme { dark, light };

struct Rgba {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  bool operator==(const Rgba&) const = default;
};

// "#rrggbb" or "#rrggbbaa"; nothing for any other text.
std::optional<Rgba> parse_hex_color(const std::string& text);

// A window of the host. Its operations run on the main thread only.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  // An explicit theme, or nothing to follow the system.
  virtual void set_theme(std::optional<Theme> theme) = 0;
  // The theme the window shows now; nothing when it cannot tell.
  virtual std::optional<Theme> theme() const = 0;
  // Colours the window and its web view.
  virtual void set_background_color(Rgba color) = 0;
  virtual void show() = 0;
};

// How dragging files out of a window ended.
struct DragOutResult {
  bool button_released = false;      // the primary button was up: no drag began
  std::optional<std::string> error;  // the drag could not run
};

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends an event to the page. Callable from any thread; never blocks on the page.
  virtual void emit(const std::string& name, const Json& payload) = 0;
  // The window with this label, or null (always null without a window). Main thread only.
  virtual Window* window(const std::string& label) = 0;
  virtual Runtime& runtime() = 0;
  // While the primary button is held, drags the files out of the window as a list of files that the target
  // may only copy, and returns once the user dropped or cancelled. Callable from any thread but the main one,
  // which runs the drag. A host without windows answers that the window is not available.
  virtual DragOutResult drag_files_out(const std::string& window_label,
                                       const std::vector<std::filesystem::path>& files);
};

}  // namespace glimbra
