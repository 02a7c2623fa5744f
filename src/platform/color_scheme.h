// The desktop's colour-scheme preference (its dark style): read from the desktop portal's settings, else from
// GNOME's interface settings, and followed while the program runs.
#pragma once

#include <functional>
#include <memory>

namespace glimbra::platform {

// As the portal numbers them: 0 no preference, 1 dark, 2 light.
enum class ColorScheme { no_preference = 0, dark = 1, light = 2 };

class ColorSchemeWatch {
 public:
  // Reads the preference now and follows it from then on: `changed` runs on the calling thread's main context
  // (the GTK main loop) each time the preference changes. Without a session bus nothing is asked (asking would
  // start a bus of its own), and the preference stays `no_preference`.
  explicit ColorSchemeWatch(std::function<void()> changed);
  ~ColorSchemeWatch();
  ColorSchemeWatch(const ColorSchemeWatch&) = delete;
  ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

  // The portal's answer when it gave one, else GNOME's setting when its schema is installed, else none.
  ColorScheme preference() const;

 private:
  struct Sources;
  std::unique_ptr<Sources> sources_;
};

}  // namespace glimbra::platform
