/*
 * Sets up the program over the test's own folders, and on quit or tear-down closes its libraries
 * and waits for their threads before the host object is destroyed; it also saves and reads the
 * settings file.
 */
#include "app_fixture.h"

#include "program/app.h"
#include "settings/settings_file.h"

namespace glimbra::testing {

void close_libraries(AppState& state) {
  // Taken before library_slot is reset, these handles keep both libraries alive so they can be
  // stopped and waited for below.
  std::vector<std::shared_ptr<library::LibraryHandle>> open;
  if (auto managed = managed_library(state)) open.push_back(managed);
  if (auto screenshots = screenshots_library(state)) open.push_back(screenshots);
  {
    std::lock_guard lock(state.library_mutex);
    state.library_slot.reset();
  }
  disconnect_screenshots(state.screenshots_source);
  for (const auto& handle : open) {
    handle->stop();
    EXPECT_TRUE(library::wait_library_stopped(handle->library(), kPatience));
  }
  EXPECT_TRUE(duplicates::wait_duplicates_threads_ended(*state.duplicates, kPatience));
}

void AppFixture::SetUp() {
  ProgramFoldersTest::SetUp();
  start();
}

void AppFixture::quit() {
  on_run_event(app_->program, RunEvent::exit);
  close_libraries(state());
  app_.reset();
}

void AppFixture::start() {
  app_ = std::make_unique<FakeApp>(false);
  ASSERT_EQ(setup_app(app_->program, *app_, false), std::nullopt);
}

void AppFixture::TearDown() {
  // After quit() with no later start() there is no program left to close.
  if (!app_) return ProgramFoldersTest::TearDown();
  close_libraries(state());
  app_.reset();
  ProgramFoldersTest::TearDown();
}

void AppFixture::save(const Settings& settings) { ASSERT_FALSE(save_settings(*settings_file_path(), settings)); }

Json AppFixture::saved_settings() { return Json::parse(read_file(*settings_file_path())); }

}  // namespace glimbra::testing
