#include "lib/app.h"

#include "lib/dispatch.h"

namespace glimbra {

std::optional<std::string> setup_app(AppHandle& app, bool /*updater_configured*/) {
  // The window was created hidden on the dark background; it shows dark until the saved appearance is applied.
  if (Window* main = app.window("main")) {
    main->set_theme(Theme::dark);
    main->set_background_color(Rgba{0x24, 0x27, 0x25, 0xff});
    main->show();
  }
  return std::nullopt;
}

bool invoke_command(AppHandle& app, CommandRequest request) { return dispatch_command(app, std::move(request)); }

void thumb_protocol_handler(AppHandle& /*app*/, SchemeRequest /*request*/, SchemeResponder respond) {
  respond(SchemeResponse{404, {{"Content-Type", "text/plain"}}, "not found"});
}

void on_window_event(AppHandle& /*app*/, const std::string& /*label*/, const WindowEvent& /*event*/) {}

void on_run_event(AppHandle& /*app*/, RunEvent /*event*/) {}

}  // namespace glimbra
