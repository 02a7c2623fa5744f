/*
 * Checks the settings commands against a real settings file kept under a temporary home folder.
 * The fixture points HOME at that folder and unsets XDG_CONFIG_HOME, so the commands and
 * settings_path resolve to the same file under home/.config. It also replaces the folder probe
 * with one that calls stat, and lets a test mark chosen paths as unreadable. Hooks collect every
 * probed path, milestone and appearance event, so tests can check both what was reported and what
 * never happened. ScopedFileCalls swaps in failing or counting opens and renames. These show the
 * order of probing and reading, how write failures are reported, and when an unchanged file is
 * read again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_calls.h"
#include "platform/file_stamp.h"
#include "settings/launch_commands.h"
#include "settings/settings_commands.h"
#include "settings/settings_file.h"
#include "stores/store_file.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

using namespace glimbra;
using glimbra::testing::read_file;
using glimbra::testing::ScopedEnv;
using glimbra::testing::write_file;
namespace fs = std::filesystem;

namespace {

class SettingsCommands : public glimbra::testing::TempFolderTest {
 protected:
  // The base SetUp runs first because home is built from its root. The environment is set before
  // any command runs, so each command finds the same file that settings_path names.
  void SetUp() override {
    TempFolderTest::SetUp();
    home = root / "home";
    fs::create_directories(home / ".config");
    home_env.emplace("HOME", home.string());
    // nullopt unsets the variable, so the config folder falls back to HOME/.config, which is the
    // path spelled out in settings_path below.
    config_env.emplace("XDG_CONFIG_HOME", std::nullopt);
    settings_path = home / ".config/com.glimapp.GlimbraPro/settings.json";
    // The checks run in a fixed order. A path listed in unreadable wins first, so an existing
    // folder can still be reported Unreadable. Next, a failed stat gives Missing, and a path that
    // stats but is not a directory gives NotAFolder. Every call is logged, so tests can prove that
    // some inputs were refused without being probed.
    hooks.probe = [this](const fs::path& path) {
      probed.push_back(path.string());
      if (unreadable.contains(path.string())) return ProbedFolder::Unreadable;
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0) return ProbedFolder::Missing;
      if (!S_ISDIR(info.st_mode)) return ProbedFolder::NotAFolder;
      return ProbedFolder::Available;
    };
    hooks.record_milestone = [this](Milestone m) { milestones.push_back(m); };
    hooks.record_appearance_changed = [this](Appearance a) { appearance_events.push_back(a); };
  }

  // The variables are restored in the reverse order of setting, while the temporary root still
  // exists for the base TearDown to remove.
  void TearDown() override {
    config_env.reset();
    home_env.reset();
    TempFolderTest::TearDown();
  }

  // Creates the folder and any parents under root. Calling it again with the same name is
  // harmless, because create_directories accepts a folder that already exists.
  fs::path folder(const std::string& relative) {
    fs::create_directories(root / relative);
    return root / relative;
  }

  // A read that fails flags the test but still returns defaults, so the caller's comparisons keep
  // running and report as well.
  Settings saved() {
    const auto read = load_settings(settings_path);
    EXPECT_TRUE(read.settings.has_value());
    return read.settings.value_or(Settings{});
  }

  // save_settings gives a value that tests false on success, so a failed seed write stops the test
  // right here.
  void save(const Settings& settings) { ASSERT_FALSE(save_settings(settings_path, settings)); }

  fs::path home;
  fs::path settings_path;
  // The variables are held in optionals so TearDown can restore them at a chosen point, before the
  // temporary folders go away.
  std::optional<ScopedEnv> home_env;
  std::optional<ScopedEnv> config_env;
  SettingsCommandHooks hooks;
  // Paths the probe reports as Unreadable, whatever is actually on disk.
  std::set<std::string> unreadable;
  // Every path handed to the probe, in call order. Tests clear it before each case.
  std::vector<std::string> probed;
  std::vector<Milestone> milestones;
  std::vector<Appearance> appearance_events;
};

// The system's file calls, except that opening `path` fails with `error`.
platform::FileCalls failing_open(const fs::path& path, int error) {
  platform::FileCalls calls = platform::system_file_calls();
  // Only an exact string match fails. errno is set before returning -1, as a real open does, so
  // the caller can map the error to a problem kind (EACCES and EBUSY below). Every other name goes
  // through to the real open.
  calls.open = [path = path.string(), error](const char* name, int flags, mode_t mode) {
    if (path == name) {
      errno = error;
      return -1;
    }
    return ::open(name, flags, mode);
  };
  return calls;
}

}  // namespace

// Each case must fail with the text for its own kind of problem, and must leave no settings file
// and no milestone behind.
TEST_F(SettingsCommands, ChooseRefusesAFolderThatCannotBeUsed) {
  write_file(root / "a-file", "x");
  const std::string unreadable_folder = folder("locked").string();
  unreadable.insert(unreadable_folder);
  struct Case {
    std::string path;
    std::string_view text;
  };
  const std::vector<Case> cases = {
      {(root / "nowhere").string(), kFolderMissingText},
      {(root / "a-file").string(), kFolderNotAFolderText},
      {unreadable_folder, kFolderUnreadableText},
      {"relative/Glimbra", kFolderMissingText},
      {"", kFolderMissingText},
      // The system would take the path up to the NUL, an existing folder.
      {folder("Glimbra").string() + std::string(1, '\0') + "x", kFolderMissingText},
  };
  for (const auto& c : cases) {
    probed.clear();
    // The third argument marks the call as part of set-up. nullopt passes no Screenshots folder.
    const CommandResult result = choose_glimbra_folder(hooks, c.path, true, std::nullopt);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, c.text) << c.path;
    // fs::path("") is not absolute, so the empty case is checked here too. Only absolute paths
    // without an embedded NUL may reach the probe.
    if (!fs::path(c.path).is_absolute() || c.path.find('\0') != std::string::npos) {
      EXPECT_TRUE(probed.empty()) << "a relative path, or one holding a NUL, is never probed";
    }
  }
  EXPECT_FALSE(fs::exists(settings_path));
  EXPECT_TRUE(milestones.empty());
}

// A successful choice during set-up stores both folders and marks set-up as done. It also records
// FolderConnected exactly once. A later choice made outside set-up adds no milestone.
TEST_F(SettingsCommands, ChooseInSetupStoresTheFoldersAndRecordsTheMilestone) {
  const fs::path glimbra = folder("Glimbra");
  const fs::path shots = folder("Pictures/Screenshots");
  const CommandResult result = choose_glimbra_folder(hooks, glimbra.string(), true, shots.string());
  ASSERT_TRUE(result.ok) << result.error;
  Settings expected;
  expected.glimbra_folder = glimbra.string();
  expected.folder_setup_completed = true;
  expected.screenshots_folder = shots.string();
  EXPECT_EQ(saved(), expected);
  // The command answers with the JSON of the whole saved record, not only the chosen folder.
  EXPECT_EQ(result.value, settings_to_json(expected));
  EXPECT_EQ(milestones, std::vector<Milestone>{Milestone::FolderConnected});

  ASSERT_TRUE(choose_glimbra_folder(hooks, folder("Other").string(), false, std::nullopt).ok);
  EXPECT_EQ(milestones.size(), 1u) << "no milestone outside set-up";
}

// A folder chosen anew, the same path included, is taken as it is then: the volume remembered for the choice before
// goes, and only for the folder chosen.
TEST_F(SettingsCommands, AFolderChosenAnewForgetsTheVolumeItWasOn) {
  const fs::path glimbra = folder("Glimbra");
  const fs::path shots = folder("Shots");
  // The three fields match the volume keys the reader accepts: resolvedPath, mountPoint and
  // serial.
  const platform::FolderVolume volume{"/media/x", "/media/x", 7};
  // Rewrites the same record, with both volumes set, before each step, so every step starts from
  // the same remembered state.
  const auto remembered = [&] {
    Settings settings;
    settings.glimbra_folder = glimbra.string();
    settings.folder_setup_completed = true;
    settings.screenshots_folder = shots.string();
    settings.glimbra_folder_volume = volume;
    settings.screenshots_folder_volume = volume;
    save(settings);
  };
  remembered();
  // Outside set-up only the chosen folder's volume is dropped; the Screenshots volume stays.
  ASSERT_TRUE(choose_glimbra_folder(hooks, glimbra.string(), false, std::nullopt).ok);
  EXPECT_EQ(saved().glimbra_folder_volume, std::nullopt);
  EXPECT_EQ(saved().screenshots_folder_volume, volume);

  remembered();
  // During set-up with a Screenshots path passed, both folders count as chosen, so both volumes
  // are dropped.
  ASSERT_TRUE(choose_glimbra_folder(hooks, glimbra.string(), true, shots.string()).ok);
  EXPECT_EQ(saved().glimbra_folder_volume, std::nullopt);
  EXPECT_EQ(saved().screenshots_folder_volume, std::nullopt);

  remembered();
  // reset_onboarding drops the chosen folder's volume and leaves the Screenshots one, as a choice
  // made outside set-up does.
  ASSERT_TRUE(reset_onboarding().ok);
  EXPECT_EQ(saved().glimbra_folder_volume, std::nullopt);
  EXPECT_EQ(saved().screenshots_folder_volume, volume);
}

// With no Screenshots argument, a choice outside set-up leaves the disconnected flag false. During
// set-up the same missing argument sets the flag and stores no Screenshots folder.
TEST_F(SettingsCommands, SkippingScreenshotsInSetupDisconnectsThem) {
  const fs::path glimbra = folder("Glimbra");
  ASSERT_TRUE(choose_glimbra_folder(hooks, glimbra.string(), false, std::nullopt).ok);
  EXPECT_FALSE(saved().screenshots_disconnected);
  ASSERT_TRUE(choose_glimbra_folder(hooks, glimbra.string(), true, std::nullopt).ok);
  EXPECT_TRUE(saved().screenshots_disconnected);
  EXPECT_EQ(saved().screenshots_folder, std::nullopt);
}

TEST_F(SettingsCommands, ChooseKeepsTheFoldersApart) {
  const fs::path shots = folder("Shots");
  const fs::path inside = folder("Shots/Inside");
  const fs::path apart = folder("Apart");
  write_file(root / "a-file", "x");
  Settings connected;
  connected.screenshots_folder = shots.string();
  connected.appearance = Appearance::Light;

  struct Case {
    std::string path;
    std::optional<std::string> screenshots;
    std::string_view text;
  };
  // (apart / "x") does not exist, yet the sixth case still answers with the overlap text. So
  // overlap is judged before the Screenshots path is probed, and the fourth case shows that the
  // saved folder is checked before the passed one.
  const std::vector<Case> cases = {
      {shots.string(), std::nullopt, kFoldersOverlapText},     // the saved Screenshots folder itself
      {inside.string(), std::nullopt, kFoldersOverlapText},    // inside it
      {root.string(), std::nullopt, kFoldersOverlapText},      // holding it
      {inside.string(), apart.string(), kFoldersOverlapText},  // the saved folder counts first
      {apart.string(), apart.string(), kFoldersOverlapText},   // screenshots equal to path
      {root.string() + "/Apart", (apart / "x").string(), kFoldersOverlapText},
      {apart.string(), (root / "a-file").string(), kFolderNotAFolderText},
      {apart.string(), (root / "gone").string(), kFolderMissingText},
      {apart.string(), "Pictures", kFolderMissingText},  // relative
      {apart.string(), shots.string() + std::string(1, '\0'), kFolderMissingText},
      {apart.string() + std::string(1, '\0'), std::nullopt, kFolderMissingText},
  };
  for (const auto& c : cases) {
    // Reseeding before every case means a stray write in one case cannot change the outcome of the
    // next.
    save(connected);
    // The raw text is compared, not the parsed record, so even a rewrite with equal content would
    // count as a change.
    const std::string before = read_file(settings_path);
    const CommandResult result = choose_glimbra_folder(hooks, c.path, true, c.screenshots);
    EXPECT_EQ(result.error, c.text) << c.path << " + " << c.screenshots.value_or("none");
    EXPECT_EQ(read_file(settings_path), before) << "nothing is written";
  }
  EXPECT_TRUE(milestones.empty());

  // Once the Screenshots folder is disconnected, the saved path no longer blocks a choice inside
  // it, and the choice keeps both the path and the flag.
  Settings disconnected = connected;
  disconnected.screenshots_disconnected = true;
  save(disconnected);
  ASSERT_TRUE(choose_glimbra_folder(hooks, inside.string(), false, std::nullopt).ok);
  const Settings after = saved();
  EXPECT_EQ(after.screenshots_folder, shots.string());
  EXPECT_TRUE(after.screenshots_disconnected);
  EXPECT_EQ(after.appearance, Appearance::Light) << "other keys keep their value";
}

TEST_F(SettingsCommands, ChooseProbesBeforeReadingAndReportsReadAndWriteFailures) {
  const fs::path glimbra = folder("Glimbra");
  save(Settings{});
  {
    // Only opens of the settings file fail. The folder probe uses stat, so it is unaffected.
    platform::ScopedFileCalls calls(failing_open(settings_path, EACCES));
    // The read would fail, yet a missing folder reports the folder text. This shows the folder is
    // probed before the file is read.
    EXPECT_EQ(choose_glimbra_folder(hooks, (root / "gone").string(), true, std::nullopt).error, kFolderMissingText);
    // With an existing folder the read does run, and EACCES comes back as the AccessDenied read
    // text.
    EXPECT_EQ(choose_glimbra_folder(hooks, glimbra.string(), true, std::nullopt).error,
              read_problem_text(kSettingsNoun, StoreProblem::AccessDenied));
  }
  platform::FileCalls calls = platform::system_file_calls();
  // Every rename fails, so saving the settings fails. The command then answers with the system's
  // message for EACCES.
  calls.rename = [](const char*, const char*) {
    errno = EACCES;
    return -1;
  };
  {
    platform::ScopedFileCalls scoped(calls);
    EXPECT_EQ(choose_glimbra_folder(hooks, glimbra.string(), true, std::nullopt).error, "Permission denied");
  }
  // Neither failure changed the file or recorded a milestone.
  EXPECT_EQ(saved(), Settings{});
  EXPECT_TRUE(milestones.empty());
}

TEST_F(SettingsCommands, ChooseStartsFromDefaultsWhenTheFileDoesNotParse) {
  // The null is a value the reader refuses for this key. The file is therefore set aside, and the
  // choice starts from defaults instead of failing.
  fs::create_directories(settings_path.parent_path());
  write_file(settings_path, "{\"folderSetupCompleted\":null}");
  const fs::path glimbra = folder("Glimbra");
  ASSERT_TRUE(choose_glimbra_folder(hooks, glimbra.string(), false, std::nullopt).ok);
  Settings expected;
  expected.glimbra_folder = glimbra.string();
  // The saved record has folder_setup_completed set to true even though the call was made outside
  // set-up.
  expected.folder_setup_completed = true;
  EXPECT_EQ(saved(), expected);
}

TEST_F(SettingsCommands, SetAppearanceWritesOnlyAChange) {
  EXPECT_TRUE(set_appearance(hooks, Appearance::Dark).ok);
  EXPECT_EQ(saved().appearance, Appearance::Dark);
  EXPECT_EQ(appearance_events, std::vector<Appearance>{Appearance::Dark});

  // The time is moved an hour back, so any rewrite would show up as a changed time.
  const auto written = fs::last_write_time(settings_path);
  fs::last_write_time(settings_path, written - std::chrono::hours(1));
  const CommandResult same = set_appearance(hooks, Appearance::Dark);
  EXPECT_TRUE(same.ok);
  // An unchanged value answers null, writes nothing and emits no appearance event.
  EXPECT_EQ(same.value, Json(nullptr));
  EXPECT_EQ(fs::last_write_time(settings_path), written - std::chrono::hours(1)) << "the same value writes nothing";
  EXPECT_EQ(appearance_events.size(), 1u);

  EXPECT_TRUE(set_appearance(hooks, Appearance::System).ok);
  EXPECT_EQ(saved().appearance, Appearance::System);
  EXPECT_EQ(appearance_events.size(), 2u);

  // The file changed since it was last read, so the next read opens it rather than taking the record kept of the
  // unchanged file, however long ago that read was.
  fs::last_write_time(settings_path, fs::file_time_type::clock::now());
  // The time was just changed, so this call must open the file. The EBUSY open fails it with the
  // InUse text, and no event is recorded.
  platform::ScopedFileCalls calls(failing_open(settings_path, EBUSY));
  EXPECT_EQ(set_appearance(hooks, Appearance::Light).error, read_problem_text(kSettingsNoun, StoreProblem::InUse));
  EXPECT_EQ(appearance_events.size(), 2u);
}

TEST_F(SettingsCommands, ConcurrentChangesAreNotLost) {
  const fs::path glimbra = folder("Glimbra");
  // Two threads each do 40 read-modify-writes on different keys. If either lost the other's write,
  // the final record would be missing the folder or the last appearance. The writer's last round
  // is i = 39, an odd number, so the appearance must end as Dark.
  std::thread appearance_writer([&] {
    for (int i = 0; i < 40; ++i) set_appearance(hooks, i % 2 == 0 ? Appearance::Light : Appearance::Dark);
  });
  // quiet keeps the probe but passes null recorders, so only the writer thread appends to the
  // fixture's vectors.
  SettingsCommandHooks quiet{hooks.probe, nullptr, nullptr};
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(choose_glimbra_folder(quiet, glimbra.string(), false, std::nullopt).ok);
  appearance_writer.join();
  const Settings after = saved();
  EXPECT_EQ(after.appearance, Appearance::Dark);
  EXPECT_EQ(after.glimbra_folder, glimbra.string());
}

// downloads_folder answers null until HOME/Downloads exists. detect_glimbra_folder answers only
// once Downloads/Glimbra is a folder rather than a plain file, and then gives the path plus a
// friendly form of its names joined by " / ".
TEST_F(SettingsCommands, DetectAndDownloads) {
  EXPECT_EQ(downloads_folder().value, Json(nullptr));
  EXPECT_EQ(detect_glimbra_folder(hooks).value, Json(nullptr));

  fs::create_directories(home / "Downloads");
  EXPECT_EQ(downloads_folder().value, Json((home / "Downloads").string()));
  EXPECT_EQ(detect_glimbra_folder(hooks).value, Json(nullptr));

  write_file(home / "Downloads/Glimbra", "not a folder");
  EXPECT_EQ(detect_glimbra_folder(hooks).value, Json(nullptr));

  fs::remove(home / "Downloads/Glimbra");
  fs::create_directory(home / "Downloads/Glimbra");
  const Json info = detect_glimbra_folder(hooks).value;
  EXPECT_EQ(info.dump(),
            Json({{"path", (home / "Downloads/Glimbra").string()}, {"friendlyPath", "Downloads / Glimbra"}}).dump());
}

// An Italian desktop made its folders with Italian names; the page names them as the file manager does.
TEST_F(SettingsCommands, UserFolderNamesAreTheDesktopsOwn) {
  // With no user-dirs.dirs file at all, every entry is null.
  const Json none = {{"desktop", nullptr}, {"documents", nullptr}, {"downloads", nullptr}, {"pictures", nullptr}};
  EXPECT_EQ(user_folder_names().value, none);

  // The values use the $HOME prefix, as the XDG user-dirs file does. The command answers with the
  // folder's own name, not its full path.
  write_file(home / ".config/user-dirs.dirs",
             "XDG_DESKTOP_DIR=\"$HOME/Scrivania\"\n"
             "XDG_DOWNLOAD_DIR=\"$HOME/Scaricati\"\n"
             "XDG_DOCUMENTS_DIR=\"$HOME/\"\n"
             "XDG_PICTURES_DIR=\"$HOME/Immagini\"\n");
  for (const char* made : {"Scrivania", "Scaricati", "Documents"}) fs::create_directories(home / made);
  // Pictures is set but was never made; Documents is the home folder itself, which XDG reads as none.
  EXPECT_EQ(
      user_folder_names().value,
      (Json{{"desktop", "Scrivania"}, {"documents", nullptr}, {"downloads", "Scaricati"}, {"pictures", nullptr}}));
}

TEST_F(SettingsCommands, FolderStatusAndFriendlyPath) {
  write_file(root / "a-file", "x");
  unreadable.insert(folder("locked").string());
  // Each probe outcome maps to a camelCase word. A relative path answers "missing".
  EXPECT_EQ(folder_status(hooks, folder("ok").string()).value, "available");
  EXPECT_EQ(folder_status(hooks, (root / "gone").string()).value, "missing");
  EXPECT_EQ(folder_status(hooks, (root / "a-file").string()).value, "notAFolder");
  EXPECT_EQ(folder_status(hooks, (root / "locked").string()).value, "unreadable");
  EXPECT_EQ(folder_status(hooks, "ok").value, "missing");

  fs::create_directories(home / "Pictures");
  // A path under home is shown relative to home, and a path outside home is shown as given.
  EXPECT_EQ(friendly_path((home / "Pictures").string()).value, "Pictures");
  EXPECT_EQ(friendly_path("/srv/x").value, "/srv/x");
  // An absent folder info serializes to JSON null.
  EXPECT_EQ(serialize_folder_info(std::nullopt), Json(nullptr));
}

TEST_F(SettingsCommands, AnUnchangedFileIsReadOnceAndAnOutsideChangeIsSeen) {
  Settings settings;
  settings.glimbra_folder = "/srv/glimbra-one";
  settings.product_onboarding_seen = true;
  settings.folder_setup_completed = true;
  settings.appearance = Appearance::Dark;
  save(settings);
  // A file written a moment ago may be written again within the same tick of the file clock, unseen by
  // its stamp, so it is read every time until its times are safely in the past.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls every 20 ms, for up to 60 seconds, until the file's stamp counts as settled against the
  // wall clock. Until then every load would reopen the file, and the count below could not be 1.
  while (!platform::stamp_is_settled(*platform::stamp_of_path(settings_path), platform::wall_clock_ns())) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  std::atomic<int> reads = 0;
  // The acting entry runs the lambda on each open of the settings file without failing it, so
  // reads counts the opens.
  const platform::ScopedFileCalls scoped(glimbra::testing::faulty_file_calls(
      {glimbra::testing::acting(glimbra::testing::FileCall::open, 0, settings_path.string(), [&reads] { ++reads; })}));
  const LaunchHooks launch{hooks.probe, [](std::chrono::milliseconds) {}, {}};
  // 500 launch_state calls and 500 set_appearance calls that change nothing all share a single
  // read. Dark is already saved, so no appearance event fires either.
  for (int i = 0; i < 500; ++i) {
    const CommandResult state = launch_state(launch);
    ASSERT_TRUE(state.ok) << state.error;
    ASSERT_EQ(state.value["settings"]["glimbraFolder"], "/srv/glimbra-one");
    ASSERT_TRUE(set_appearance(hooks, Appearance::Dark).ok);
  }
  EXPECT_EQ(reads.load(), 1);
  EXPECT_TRUE(appearance_events.empty());

  // Another program rewrites the file in place to the same size and puts its modification time back:
  // only the status-change time tells.
  struct stat before {};
  ASSERT_EQ(::stat(settings_path.c_str(), &before), 0);
  std::string text = read_file(settings_path);
  // "glimbra-one" is 11 bytes long, the same as its replacement, so the file keeps its size.
  text.replace(text.find("glimbra-one"), 11, "glimbra-two");
  {
    const int fd = ::open(settings_path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    // Putting back the old access and modification times leaves only the status-change time moved,
    // and futimens itself moves it.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  const CommandResult state = launch_state(launch);
  ASSERT_TRUE(state.ok) << state.error;
  EXPECT_EQ(state.value["settings"]["glimbraFolder"], "/srv/glimbra-two");
  // The moved status-change time makes the next launch open the file again, which is the second
  // read.
  EXPECT_EQ(reads.load(), 2);
}
