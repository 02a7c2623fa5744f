// A set-up program over the test's own home and XDG folders, with a host that records events.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "fake_app.h"
#include "program/app_state.h"
#include "program_folders.h"

namespace glimbra::testing {

// Waits (at most 20 s) until `done` holds; false when it never does.
template <class Pred>
bool eventually(Pred done) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

class AppFixture : public ProgramFoldersTest {
 protected:
  void SetUp() override;
  // Closes both libraries and waits for their scan threads and any duplicate check, which must be gone before
  // the host is.
  void TearDown() override;

  AppState& state() { return app_state(*app_); }
  // Saves settings.json with this record.
  void save(const Settings& settings);
  // settings.json as its JSON object.
  Json saved_settings();

  std::unique_ptr<FakeApp> app_;
};

}  // namespace glimbra::testing
