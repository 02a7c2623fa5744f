// A host for tests: records events and window calls, runs commands on its own runtime, and waits for answers.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ipc/app_handle.h"
#include "ipc/host.h"
#include "program/app.h"

namespace glimbra::testing {

class FakeWindow : public Window {
 public:
  std::string label() const override { return "main"; }
  void set_theme(std::optional<Theme> theme) override { calls.push_back(theme ? theme_text(*theme) : "follow system"); }
  std::optional<Theme> theme() const override { return system_theme; }
  void set_background_color(Rgba color) override {
    background = color;
    calls.push_back("background");
  }
  void show() override { calls.push_back("show"); }

  static std::string theme_text(Theme theme) { return theme == Theme::light ? "light" : "dark"; }

  std::optional<Theme> system_theme;  // what the window reports when it follows the system
  std::vector<std::string> calls;
  Rgba background;
};

class FakeApp : public AppHandle {
 public:
  explicit FakeApp(bool with_window = true) : with_window_(with_window) {}

  void emit(const std::string& name, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(name, payload);
  }
  Window* window(const std::string& label) override { return with_window_ && label == "main" ? &main : nullptr; }
  Runtime& runtime() override { return runtime_; }

  std::vector<std::pair<std::string, Json>> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  FakeWindow main;

 private:
  bool with_window_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;

 public:
  // What setup_app makes. It goes after the runtime, whose command tasks use it, and before the window and the
  // recorded events, which its threads use until it has stopped them.
  Program program;

 private:
  Runtime runtime_{2};
};

// Sends the command through the program's dispatch and waits for its answer; an unknown name gives the
// host's not-found answer.
CommandResult call_command(FakeApp& app, const std::string& name, Json args);

}  // namespace glimbra::testing
