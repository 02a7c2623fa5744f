// A set-up program over the test's own home and XDG folders, with a host that records events.
#pragma once

#include <memory>
#include <optional>

#include "fake_app.h"
#include "program/app_state.h"
#include "program_folders.h"
#include "wait.h"

namespace glimbra::testing {

// Stops both libraries and waits for their scan threads and any duplicate check, which must be gone before the
// program's host is.
void close_libraries(AppState& state);

class AppFixture : public ProgramFoldersTest {
 protected:
  void SetUp() override;
  // Closes both libraries and waits for their scan threads and any duplicate check, which must be gone before
  // the host is.
  void TearDown() override;

  // A quit: what the exit saves saved, the libraries closed, the program gone. start() sets it up anew over the
  // same folders and stores.
  void quit();
  void start();

  AppState& state() { return *app_->program.state; }
  // Saves settings.json with this record.
  void save(const Settings& settings);
  // settings.json as its JSON object.
  Json saved_settings();

  std::unique_ptr<FakeApp> app_;
};

}  // namespace glimbra::testing
