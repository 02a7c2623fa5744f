// The application state in-process: the window's theme at start, the launch and onboarding commands,
// the focus handler's staleness rule on a fake clock, and the exit path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <atomic>
#include <cerrno>

#include <future>

#include "platform/file_calls.h"
#include "program/app.h"
#include "program/app_state.h"
#include "settings/folder_prober.h"
#include "settings/launch_commands.h"
#include "settings/settings_file.h"
#include "stores/store_file.h"
#include "support/capture_fixtures.h"
#include "support/fake_app.h"
#include "support/program_folders.h"
#include "support/side_stores.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::FakeApp;

// Fixture for the application-state tests: it builds on the folder fixture's `root`, and its
// helpers write and read the settings file where the program looks for it, so each test can set up
// a file before `setup_app` or `launch_state` and check it afterwards.
class AppStateTest : public testing::ProgramFoldersTest {
 protected:
  fs::path settings_path() const { return root / "config" / "com.glimapp.GlimbraPro" / "settings.json"; }

  // ASSERT_FALSE means a save that reports any problem stops the test at once, so no later check
  // runs against a file that was never written.
  void save(const Settings& settings) { ASSERT_FALSE(save_settings(settings_path(), settings)); }

  // If the file cannot be read, this records a failure with the problem text and still returns
  // default settings, so the caller's comparison runs and fails as well.
  Settings saved() {
    auto read = load_settings(settings_path());
    EXPECT_TRUE(read.settings) << read.problem_text;
    return read.settings.value_or(Settings{});
  }
};

// --- The window at start ---

TEST_F(AppStateTest, TheSavedAppearanceGivesTheWindowItsThemeAndBackgroundBeforeItShows) {
  // These are the two background colours the window may get: kDark for a dark theme, kWhite for a
  // light one.
  constexpr Rgba kDark{36, 39, 37, 255};
  constexpr Rgba kWhite{255, 255, 255, 255};
  struct Case {
    const char* saved;  // the settings file's text; null for none
    std::optional<Theme> system;
    std::string theme_call;
    Rgba background;
  };
  // Each case gives the file text, the system theme the fake window reports, the theme call
  // expected and the background. A saved "system" with no system theme still gives a dark
  // background, and a file that is not JSON acts like no file: "dark" and kDark.
  for (const auto& [text, system, theme_call, background] : std::vector<Case>{
           {nullptr, std::nullopt, "dark", kDark},
           {R"({"appearance": "light"})", std::nullopt, "light", kWhite},
           {R"({"appearance": "dark"})", Theme::light, "dark", kDark},
           {R"({"appearance": "system"})", Theme::light, "follow system", kWhite},
           {R"({"appearance": "system"})", Theme::dark, "follow system", kDark},
           {R"({"appearance": "system"})", std::nullopt, "follow system", kDark},
           {"{not json", std::nullopt, "dark", kDark},
       }) {
    SCOPED_TRACE(text ? text : "no file");
    // The folder is removed on every pass, so a file from the previous case never leaks into a
    // case that expects none.
    fs::remove_all(settings_path().parent_path());
    if (text) {
      fs::create_directories(settings_path().parent_path());
      testing::write_file(settings_path(), text);
    }
    // A fresh FakeApp for each case keeps the recorded calls of one case out of the next.
    FakeApp app;
    app.main.system_theme = system;
    ASSERT_EQ(setup_app(app.program, app, false), std::nullopt);
    // The expected order puts the background before "show", so the window never appears with the
    // wrong colour.
    EXPECT_EQ(app.main.calls, (std::vector<std::string>{theme_call, "background", "show"}));
    EXPECT_EQ(app.main.background, background);
  }
}

TEST_F(AppStateTest, SetUpWithoutAWindowStillRegistersTheStateAndWritesNothing) {
  FakeApp app(false);
  ASSERT_EQ(setup_app(app.program, app, false), std::nullopt);
  AppState& state = *app.program.state;
  EXPECT_FALSE(state.update->updater_configured);
  EXPECT_EQ(managed_library(state), nullptr);
  // `file_work_in_progress` reports work while `rules_run_lock` is held or `file_work_count` is
  // above zero. The blocks below check each condition alone.
  EXPECT_FALSE(file_work_in_progress(state));
  {
    std::lock_guard running(state.rules_run_lock);
    EXPECT_TRUE(file_work_in_progress(state));
  }
  // The count is raised by hand and lowered again after the command, so the state ends as it
  // began.
  ++state.file_work_count;
  EXPECT_TRUE(file_work_in_progress(state));
  // No updater was configured (checked above), so `update_install` answers with kUpdatesNotSetUp.
  EXPECT_EQ(testing::call_command(app, "update_install", Json::object()).error, kUpdatesNotSetUp);
  --state.file_work_count;
  // Setting up alone creates neither the config folder nor the data folder.
  EXPECT_FALSE(fs::exists(root / "config"));
  EXPECT_FALSE(fs::exists(root / "data"));
}

// --- launch_state, complete_product_onboarding, reset_onboarding ---

struct LaunchFixture : AppStateTest {
  // The hooks probe folders with `probe_with_library`, and they record each pause and milestone
  // instead of sleeping or reporting, so tests can count them.
  LaunchHooks hooks() {
    return {probe_with_library, [this](std::chrono::milliseconds pause) { pauses.push_back(pause); },
            [this](Milestone milestone) { milestones.push_back(milestone); }};
  }
  std::vector<std::chrono::milliseconds> pauses;
  std::vector<Milestone> milestones;
};

// Builds the reply `launch_state` is expected to give: the settings as JSON, the onboarding flag
// and the folder status, with null when no folder was probed.
Json launch_value(const Settings& settings, bool seen, Json status) {
  return Json{{"settings", settings_to_json(settings)}, {"productOnboardingSeen", seen}, {"folderStatus", status}};
}

// An old file with a folder but neither flag: `launch_state` sets both flags, saves them and
// probes the folder, which exists, so the status is "available".
TEST_F(LaunchFixture, ARecordWithAFolderButNoStoryFlagIsMigratedToAFinishedSetUp) {
  fs::create_directories(root / "pictures");
  Settings old;
  old.glimbra_folder = (root / "pictures").string();
  save(old);
  Settings migrated = old;
  migrated.product_onboarding_seen = true;
  migrated.folder_setup_completed = true;
  EXPECT_EQ(launch_state(hooks()).value, launch_value(migrated, true, "available"));
  EXPECT_EQ(saved(), migrated);
}

// Every rename fails with EACCES, so the migrated settings cannot replace the file. The reply is
// still the migrated one, with "missing" because root/gone was never created, and the file keeps
// its old bytes.
TEST_F(LaunchFixture, AMigrationThatCannotBeWrittenGivesTheSameReplyAndKeepsTheOldFile) {
  Settings old;
  old.glimbra_folder = (root / "gone").string();
  save(old);
  const std::string before = testing::read_file(settings_path());
  platform::FileCalls calls = platform::system_file_calls();
  calls.rename = [](const char*, const char*) {
    errno = EACCES;
    return -1;
  };
  CommandResult result;
  {
    // The failing calls hold only inside this block, so only `launch_state` sees them.
    platform::ScopedFileCalls failing(calls);
    result = launch_state(hooks());
  }
  Settings migrated = old;
  migrated.product_onboarding_seen = true;
  migrated.folder_setup_completed = true;
  EXPECT_EQ(result.value, launch_value(migrated, true, "missing"));
  EXPECT_EQ(testing::read_file(settings_path()), before);
}

TEST_F(LaunchFixture, TheFolderIsProbedOnlyOnceSetUpIsComplete) {
  fs::create_directories(root / "home");
  testing::write_file(root / "home" / "file", "x");
  struct Case {
    std::optional<std::string> folder;
    bool completed;
    Json status;
  };
  // A folder that is a directory gives "available", a plain file gives "notAFolder" and a path
  // that does not exist gives "missing". When setup is not completed the status is null, so that
  // folder is not probed.
  for (const auto& [folder, completed, status] : std::vector<Case>{
           {(root / "home").string(), true, "available"},
           {(root / "home" / "file").string(), true, "notAFolder"},
           {(root / "nowhere").string(), true, "missing"},
           {(root / "home").string(), false, nullptr},
       }) {
    Settings settings;
    settings.product_onboarding_seen = true;
    settings.glimbra_folder = folder;
    settings.folder_setup_completed = completed;
    save(settings);
    EXPECT_EQ(launch_state(hooks()).value, launch_value(settings, true, status)) << *folder;
  }
  // Every read succeeded at once, so no pause was asked for.
  EXPECT_TRUE(pauses.empty());
}

TEST_F(LaunchFixture, SettingsThatCannotBeReadAreTriedFiveTimesWithPausesBetween) {
  save(Settings{});
  int busy_reads = 0;
  int reads_left_busy = 0;
  platform::FileCalls calls = platform::system_file_calls();
  calls.open = [&](const char* path, int flags, mode_t mode) {
    // Only read-only opens of the settings file fail, and only while `reads_left_busy` is above
    // zero. Writes and all other files go to the real call.
    if (reads_left_busy > 0 && (flags & O_ACCMODE) == O_RDONLY && fs::path(path) == settings_path()) {
      --reads_left_busy;
      ++busy_reads;
      errno = EBUSY;
      return -1;
    }
    return platform::system_file_calls().open(path, flags, mode);
  };
  platform::ScopedFileCalls busy(calls);

  // Two busy reads and then a good one: the launch succeeds after exactly two pauses of
  // kLaunchSettingsPause.
  reads_left_busy = 2;
  EXPECT_TRUE(launch_state(hooks()).ok);
  EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>(2, kLaunchSettingsPause));

  pauses.clear();
  busy_reads = 0;
  // With 100 busy reads queued, `launch_state` gives up after five reads and four pauses between
  // them, and reports the settings as in use.
  reads_left_busy = 100;
  CommandResult failed = launch_state(hooks());
  EXPECT_EQ(failed.error, read_problem_text(kSettingsNoun, StoreProblem::InUse));
  EXPECT_EQ(busy_reads, 5);
  EXPECT_EQ(pauses.size(), 4u);

  // About 95 busy reads are still queued, so completing and resetting onboarding fail the same
  // way, and no milestone is recorded.
  EXPECT_EQ(complete_product_onboarding(hooks()).error, read_problem_text(kSettingsNoun, StoreProblem::InUse));
  EXPECT_EQ(reset_onboarding().error, read_problem_text(kSettingsNoun, StoreProblem::InUse));
  EXPECT_TRUE(milestones.empty());
}

// Completing onboarding sets only `product_onboarding_seen` and reports OnboardingCompleted even
// though the statistics already list it. Resetting clears the folder and both flags and keeps the
// screenshots folder, appearance and statistics.
TEST_F(LaunchFixture, OnboardingIsRecordedAndAResetKeepsEverythingButTheFolderAndTheFlags) {
  Settings settings;
  settings.screenshots_folder = "/pictures/Screenshots";
  settings.appearance = Appearance::Light;
  settings.statistics.analytics_milestones = {Milestone::OnboardingCompleted};
  save(settings);
  EXPECT_EQ(complete_product_onboarding(hooks()).value, nullptr);
  settings.product_onboarding_seen = true;
  EXPECT_EQ(saved(), settings);
  EXPECT_EQ(milestones, std::vector<Milestone>{Milestone::OnboardingCompleted});

  settings.glimbra_folder = "/somewhere";
  settings.folder_setup_completed = true;
  save(settings);
  EXPECT_EQ(reset_onboarding().value, nullptr);
  Settings reset = settings;
  reset.glimbra_folder.reset();
  reset.product_onboarding_seen = false;
  reset.folder_setup_completed = false;
  EXPECT_EQ(saved(), reset);
  // After the reset, setup is no longer completed, so the launch reply carries a null folder
  // status.
  EXPECT_EQ(launch_state(hooks()).value, launch_value(reset, false, nullptr));
}

// --- Focus and exit ---

struct FakeClock {
  // The count is atomic, so the test can move time while the library reads it through
  // `options.now` without a lock.
  std::atomic<std::int64_t> ms{0};
  std::chrono::steady_clock::time_point now() const {
    // The time is the clock's epoch plus `ms`, so only differences between readings matter.
    return std::chrono::steady_clock::time_point{} + std::chrono::milliseconds(ms.load());
  }
};

// The clock starts at 1,000,000 ms and the first scan happens then. At +1,500 ms a focus gain asks
// for nothing. Losing focus never rescans. At +11,500 ms a gain brings a second scan. From there,
// +1,999 ms gives nothing and +2,000 ms gives a third scan, so a gap of exactly two seconds is
// enough.
TEST_F(AppStateTest, FocusRescansTheGlimbraLibraryOnlyTwoSecondsAfterItsLastScan) {
  FakeApp app(false);
  ASSERT_EQ(setup_app(app.program, app, false), std::nullopt);
  const WindowEvent gained{WindowEvent::Kind::focus_changed, true};
  on_window_event(app.program, app, "main", gained);  // no library open: nothing to do

  FakeClock clock;
  clock.ms = 1'000'000;
  fs::create_directories(root / "glimbra");
  library::LibraryOptions options;
  options.now = [&clock] { return clock.now(); };
  auto handle =
      library::LibraryHandle::start((root / "glimbra").string(), false, [](const library::LibraryEvent&) {}, options);
  {
    AppState& state = *app.program.state;
    std::lock_guard lock(state.library_mutex);
    // Focus events look for the library through `library_slot`, so the handle is placed there
    // under `library_mutex`.
    state.library_slot = handle;
  }
  library::Library& library = handle->library();
  ASSERT_TRUE(library::wait_for_scans(library, 1, testing::kPatience));

  // Focus asks for a pass at once or not at all: none asked for and none beyond `passes` shows that it did not.
  const auto no_rescan_after = [&](std::uint64_t passes) {
    return !library::library_rescan_pending(library) && library::library_scans_completed(library) == passes;
  };
  clock.ms += 1'500;
  on_window_event(app.program, app, "main", gained);
  EXPECT_TRUE(no_rescan_after(1));
  on_window_event(app.program, app, "main", {WindowEvent::Kind::focus_changed, false});
  clock.ms += 10'000;
  on_window_event(app.program, app, "main", {WindowEvent::Kind::focus_changed, false});
  EXPECT_TRUE(no_rescan_after(1));

  on_window_event(app.program, app, "main", gained);
  ASSERT_TRUE(library::wait_for_scans(library, 2, testing::kPatience));
  clock.ms += 1'999;
  on_window_event(app.program, app, "main", gained);
  EXPECT_TRUE(no_rescan_after(2));
  clock.ms += 1;
  on_window_event(app.program, app, "main", gained);
  EXPECT_TRUE(library::wait_for_scans(library, 3, testing::kPatience));
  handle->stop();
}

TEST_F(AppStateTest, TheThumbSchemeServesCapturesOfTheOpenLibraryAndTheCacheCanBeCleared) {
  FakeApp app(false);
  ASSERT_EQ(setup_app(app.program, app, false), std::nullopt);
  fs::create_directories(root / "glimbra");
  testing::write_file((root / "glimbra" / "shot.png").string(), testing::png_file(64, 48));
  auto handle = library::LibraryHandle::start((root / "glimbra").string(), false, [](const library::LibraryEvent&) {});
  {
    std::lock_guard lock(app.program.state->library_mutex);
    app.program.state->library_slot = handle;
  }
  ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
  auto snapshot = library::current_index_snapshot(handle->library());
  ASSERT_EQ(snapshot->captures.size(), 1u);

  const auto fetch = [&](const std::string& id) {
    // The promise sits in a shared_ptr held by the callback, so it stays alive for as long as the
    // handler keeps the callback.
    auto answer = std::make_shared<std::promise<SchemeResponse>>();
    auto future = answer->get_future();
    thumb_protocol_handler(app.program, {"GET", id, "v=1-2&size=grid", "main"},
                           [answer](SchemeResponse response) { answer->set_value(std::move(response)); });
    EXPECT_TRUE(testing::ready_in_time(future)) << "never answered";
    return future.get();
  };
  SchemeResponse found = fetch(snapshot->captures[0].id);
  EXPECT_EQ(found.status, 200);
  EXPECT_FALSE(found.body.empty());
  // This id belongs to no capture in the snapshot, so the scheme answers 404.
  EXPECT_EQ(fetch("p0000000000000000").status, 404);

  const fs::path cache = root / "cache" / "com.glimapp.GlimbraPro" / "Thumbnails";
  // The successful fetch left a thumbnail in the cache, and `thumbnails_clear` (value 0) empties
  // the folder.
  EXPECT_FALSE(fs::is_empty(cache));
  EXPECT_EQ(testing::call_command(app, "thumbnails_clear", Json::object()).value, 0);
  EXPECT_TRUE(fs::is_empty(cache));
  handle->stop();
}

// With nothing unsaved, `exit` writes no metadata file. After one `metadata_set`, the run of
// events ending in `exit` leaves the notes in the file.
TEST_F(AppStateTest, TheExitPathWritesUnsavedMetadataAndNothingElse) {
  FakeApp app(false);
  ASSERT_EQ(setup_app(app.program, app, false), std::nullopt);
  const fs::path file = root / "data" / "com.glimapp.GlimbraPro" / "library-metadata.json";
  on_run_event(app.program, RunEvent::exit);
  EXPECT_FALSE(fs::exists(file)) << "nothing unsaved, nothing written";

  // An empty error string means `metadata_set` was accepted.
  ASSERT_EQ(testing::call_command(app, "metadata_set", {{"id", "abc"}, {"metadata", {{"notes", "n"}}}}).error, "");
  on_run_event(app.program, RunEvent::exit_requested);
  on_run_event(app.program, RunEvent::ready);
  on_run_event(app.program, RunEvent::exit);
  EXPECT_EQ(Json::parse(testing::read_file(file))["captures"]["abc"]["notes"], "n");
}

TEST_F(AppStateTest, TheExitPathNamesTheStoreItCouldNotSave) {
  // Outlives the application, so the saver thread never calls into calls that are gone.
  std::atomic<bool> failing{false};
  platform::ScopedFileCalls calls(testing::writes_failing(ENOSPC, failing));
  FakeApp app(false);
  ASSERT_EQ(setup_app(app.program, app, false), std::nullopt);
  // Writes are made to fail only after setup, so setup's own writes succeed.
  failing = true;
  ASSERT_EQ(testing::call_command(app, "metadata_set", {{"id", "abc"}, {"metadata", {{"notes", "n"}}}}).error, "");
  ::testing::internal::CaptureStderr();
  on_run_event(app.program, RunEvent::exit);
  const std::string said = ::testing::internal::GetCapturedStderr();
  failing = false;
  EXPECT_NE(said.find("library-metadata.json"), std::string::npos) << said;
  EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
}

// The stored queue holds an outbox and `next_send_at`, and setup loads both. An exit with the
// queue unchanged leaves the file byte for byte. Marking the queue dirty with two failures makes
// the next exit write both the failures and the same outbox.
TEST_F(AppStateTest, TheStatisticsQueueIsReadAtStartAndWrittenOnTheWayOut) {
  const fs::path file = root / "data" / "com.glimapp.GlimbraPro" / "analytics-queue.json";
  fs::create_directories(file.parent_path());
  const std::string stored =
      R"({"entries":[],"outbox":{"tier":"usage","batch_id":"b-1","body":"{\"events\":[]}"},"next_send_at":99})";
  testing::write_file(file, stored);
  FakeApp app(false);
  ASSERT_EQ(setup_app(app.program, app, false), std::nullopt);
  analytics::AnalyticsState& statistics = *app.program.state->analytics;
  ASSERT_TRUE(statistics.queue.outbox);
  EXPECT_EQ(statistics.queue.outbox->body, R"({"events":[]})");
  EXPECT_EQ(statistics.queue.next_send_at, 99);
  EXPECT_TRUE(statistics.settings_loaded);

  on_run_event(app.program, RunEvent::exit);
  EXPECT_EQ(testing::read_file(file), stored) << "an unchanged queue is not written";
  {
    // The fields are changed under the statistics mutex, the lock that guards this shared state.
    std::lock_guard lock(statistics.mutex);
    statistics.queue.failures = 2;
    statistics.queue_dirty = true;
  }
  on_run_event(app.program, RunEvent::exit);
  EXPECT_EQ(analytics::load_analytics_queue(file).failures, 2u);
  EXPECT_EQ(analytics::load_analytics_queue(file).outbox, statistics.queue.outbox);
}

}  // namespace
}  // namespace glimbra
