/*
 * Checks the settings file format and how files are loaded. It pins the exact bytes written for a
 * default record and a full one, the rules for leaving keys out, save and load round trips, and a
 * table of texts the parser must accept or refuse. load_settings is then checked on missing,
 * unreadable, oversized and unparsable files. Unparsable ones are moved aside whole and give
 * defaults, while a file that cannot be opened stays where it is and gives only a problem text. A
 * final test shows that a file whose modification time lies ahead of the clock is opened again on
 * every load.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_calls.h"
#include "settings/settings_file.h"
#include "stores/store_file.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

using namespace glimbra;
using glimbra::testing::golden;
using glimbra::testing::read_file;
using glimbra::testing::write_file;
namespace fs = std::filesystem;

namespace {

using SettingsFile = glimbra::testing::TempFolderTest;

// Sets every field away from its default, using edge values. These include the largest
// usage_consent_version the reader accepts, an install id that needs escaping, every milestone and
// both volumes. The golden file and the round trip therefore cover every key.
Settings full_record() {
  Settings s;
  s.glimbra_folder =
      "/home/ana/Glimbra \xC3\x9Cn\xC3\xAF"
      "code";
  s.product_onboarding_seen = true;
  s.folder_setup_completed = true;
  s.screenshots_disconnected = true;
  s.appearance = Appearance::System;
  StatisticsSettings& t = s.statistics;
  t.stats_notice_seen = true;
  t.aggregate_allowed = false;
  t.usage_consent = UsageConsent::Granted;
  // 4294967295 is 2^32 − 1. The reader table accepts it and refuses 4294967296.
  t.usage_consent_version = 4294967295u;
  t.usage_decided_at = "2026-03-01";
  t.analytics_install_id = "5a0c-\"id\"";
  t.analytics_forget_pending = {"old-1", "old-2"};
  t.first_use_month = "2026-02";
  t.analytics_first_use_day = "2026-02-28";
  t.last_active_day = "2026-12-14";
  t.analytics_milestones = {Milestone::OnboardingCompleted, Milestone::FolderConnected, Milestone::FirstIndexCompleted,
                            Milestone::FirstMeaningfulUse};
  t.analytics_last_version = "1.0.1";
  t.analytics_updated_from = "1.0.0";
  s.glimbra_folder_volume = platform::FolderVolume{"/media/ana/Shots", "/media/ana/Shots", 0x52dcafcbc1f3163eu};
  s.screenshots_folder_volume = platform::FolderVolume{"/home/ana/Pictures/Screenshots", "/", 0};
  return s;
}

}  // namespace

TEST_F(SettingsFile, WritesTheGoldenBytes) {
  const fs::path path = root / "config/settings.json";
  ASSERT_FALSE(save_settings(path, Settings{}));
  EXPECT_EQ(read_file(path), golden("settings-default.json"));

  const Settings full = full_record();
  ASSERT_FALSE(save_settings(path, full));
  EXPECT_EQ(read_file(path), golden("settings-full.json"));
  // Parsing the golden file and dumping it gives serialize_settings' compact text, so the saved
  // file and the serializer differ at most in layout.
  EXPECT_EQ(serialize_settings(full), Json::parse(golden("settings-full.json")).dump());
  // A default record writes only these four keys, with nulls and falses spelled out.
  EXPECT_EQ(serialize_settings(Settings{}),
            "{\"glimbraFolder\":null,\"folderSetupCompleted\":false,\"screenshotsFolder\":null,"
            "\"screenshotsDisconnected\":false}");
}

TEST_F(SettingsFile, OmissionRules) {
  Settings s;
  // Setting these two to false makes both keys appear, in the places shown, where the default
  // record writes neither of them.
  s.statistics.aggregate_allowed = false;
  s.product_onboarding_seen = false;
  EXPECT_EQ(serialize_settings(s),
            "{\"glimbraFolder\":null,\"productOnboardingSeen\":false,\"folderSetupCompleted\":false,"
            "\"screenshotsFolder\":null,\"screenshotsDisconnected\":false,\"aggregateAllowed\":false}");
}

TEST_F(SettingsFile, SaveThenLoadGivesTheRecordBack) {
  const fs::path path = root / "settings.json";
  // Both records must load back equal, field by field, including the volumes and the milestone
  // list.
  for (const Settings& record : {Settings{}, full_record()}) {
    ASSERT_FALSE(save_settings(path, record));
    const SettingsRead read = load_settings(path);
    ASSERT_TRUE(read.settings.has_value());
    EXPECT_EQ(*read.settings, record);
  }
}

TEST(SettingsReader, Table) {
  struct Case {
    std::string text;
    bool parses;
  };
  // 126 arrays inside the top-level object make 127 levels, the most that parses. One more level
  // fails, even inside a value that is otherwise ignored.
  const std::string deep = std::string(126, '[') + std::string(126, ']');
  const std::string too_deep = std::string(127, '[') + std::string(127, ']');
  // Only an object at the top parses. Repeated keys are refused at the top, even unknown ones, but
  // not inside an ignored value. Null is refused for the booleans and the two lists. Enum words
  // match exactly and in lowercase. usageConsentVersion must be an integer from 0 to 2^32 − 1. A
  // serial, when present, is a string of 16 lowercase hex digits.
  const std::vector<Case> cases = {
      {"{}", true},
      {" \r\n\t{}\n ", true},
      {"", false},
      {"  \n", false},
      {"[]", false},
      {"\"text\"", false},
      {"42", false},
      {"true", false},
      {"null", false},
      {std::string("\xFF\xFE{\x00}\x00", 6), false},  // UTF-16, its NULs kept
      {"\xEF\xBB\xBF{}", false},                      // a second byte-order mark
      {"{} x", false},
      {"{}}", false},
      {"{\"glimbraFolder\":\"/a\",\"glimbraFolder\":\"/b\"}", false},
      {"{\"statsNoticeSeen\":true,\"statsNoticeSeen\":true}", false},
      {"{\"unknown\":1,\"unknown\":2}", false},
      {"{\"unknown\":{\"x\":1,\"x\":2}}", true},  // a nested repeat inside an ignored value
      {"{\"unknown\":[1,{\"deep\":null}]}", true},
      {"{\"unknown\":" + deep + "}", true},
      {"{\"unknown\":" + too_deep + "}", false},
      {"{\"folderSetupCompleted\":null}", false},
      {"{\"screenshotsDisconnected\":null}", false},
      {"{\"statsNoticeSeen\":null}", false},
      {"{\"analyticsMilestones\":null}", false},
      {"{\"analyticsForgetPending\":null}", false},
      {"{\"folderSetupCompleted\":1}", false},
      {"{\"folderSetupCompleted\":\"true\"}", false},
      {"{\"glimbraFolder\":null,\"productOnboardingSeen\":null,\"screenshotsFolder\":null,\"appearance\":null,"
       "\"aggregateAllowed\":null,\"usageConsent\":null,\"usageConsentVersion\":null,\"usageDecidedAt\":null,"
       "\"analyticsInstallId\":null,\"firstUseMonth\":null,\"analyticsFirstUseDay\":null,\"lastActiveDay\":null,"
       "\"analyticsLastVersion\":null,\"analyticsUpdatedFrom\":null}",
       true},
      {"{\"glimbraFolder\":5}", false},
      {"{\"appearance\":\"system\"}", true},
      {"{\"appearance\":\"Dark\"}", false},
      {"{\"appearance\":\"darkish\"}", false},
      {"{\"usageConsent\":\"GRANTED\"}", false},
      {"{\"usageConsentVersion\":0}", true},
      {"{\"usageConsentVersion\":4294967295}", true},
      {"{\"usageConsentVersion\":4294967296}", false},
      {"{\"usageConsentVersion\":-1}", false},
      {"{\"usageConsentVersion\":1.5}", false},
      {"{\"usageConsentVersion\":\"1\"}", false},
      {"{\"analyticsMilestones\":[]}", true},
      {"{\"analyticsMilestones\":[\"folder_connected\"]}", true},
      {"{\"analyticsMilestones\":[\"Folder_connected\"]}", false},
      {"{\"analyticsMilestones\":[null]}", false},
      {"{\"analyticsForgetPending\":[\"a\",1]}", false},
      {"{\"analyticsForgetPending\":\"a\"}", false},
      {"{\"GlimbraFolder\":5}", true},          // keys match with case; others are ignored
      {"{\"glimbraFolder\":\"\xFF\"}", false},  // not UTF-8
      {"{\"a\":1,}", false},
      // The volumes of the folders: a path where the links end, the mount point and, when known, the serial.
      {"{\"glimbraFolderVolume\":null,\"screenshotsFolderVolume\":null}", true},
      {"{\"glimbraFolderVolume\":{\"resolvedPath\":\"/m\",\"mountPoint\":\"/m\",\"serial\":\"00ff00ff00ff00ff\"}}",
       true},
      {"{\"screenshotsFolderVolume\":{\"resolvedPath\":\"/m/s\",\"mountPoint\":\"/\",\"later\":1}}", true},
      {"{\"glimbraFolderVolume\":{\"resolvedPath\":\"/m\"}}", false},
      {"{\"glimbraFolderVolume\":{\"resolvedPath\":\"/m\",\"mountPoint\":7}}", false},
      {"{\"glimbraFolderVolume\":{\"resolvedPath\":\"/m\",\"mountPoint\":\"/\",\"serial\":\"00FF00FF00FF00FF\"}}",
       false},
      {"{\"glimbraFolderVolume\":{\"resolvedPath\":\"/m\",\"mountPoint\":\"/\",\"serial\":\"ff\"}}", false},
      {"{\"glimbraFolderVolume\":{\"resolvedPath\":\"/m\",\"mountPoint\":\"/\",\"serial\":255}}", false},
      {"{\"glimbraFolderVolume\":\"/m\"}", false},
  };
  // Only whether parsing succeeded is checked. The text is streamed so that a failing row can be
  // identified.
  for (const auto& c : cases) EXPECT_EQ(parse_settings(c.text).has_value(), c.parses) << c.text;
}

TEST(SettingsReader, ReadsValuesAndKeepsDefaultsElsewhere) {
  // Keys that are present take their values, and every other field keeps the Settings default. An
  // empty milestone list equals the default.
  const auto settings = parse_settings("{\"glimbraFolder\":\"/home/ana/Glimbra\",\"folderSetupCompleted\":true}");
  ASSERT_TRUE(settings.has_value());
  Settings expected;
  expected.glimbra_folder = "/home/ana/Glimbra";
  expected.folder_setup_completed = true;
  EXPECT_EQ(*settings, expected);
  EXPECT_EQ(parse_settings("{\"analyticsMilestones\":[]}"), Settings{});
  EXPECT_EQ(parse_settings("{\"appearance\":\"light\"}")->appearance, Appearance::Light);
}

TEST_F(SettingsFile, UnparsableFilesAreSetAsideAndGiveDefaults) {
  const fs::path path = root / "settings.json";
  // The inputs are a lone byte-order mark, white space only, an array, and an object with one bad
  // value next to a good one. Each gives full defaults, not the good value, and the file is moved
  // away.
  for (const std::string& bad : {std::string("\xEF\xBB\xBF"), std::string("  "), std::string("[]"),
                                 std::string("{\"folderSetupCompleted\":null,\"glimbraFolder\":\"/x\"}")}) {
    write_file(path, bad);
    const SettingsRead read = load_settings(path);
    ASSERT_TRUE(read.settings.has_value());
    EXPECT_EQ(*read.settings, Settings{});
    EXPECT_FALSE(fs::exists(path));
  }
  // Four set-asides within a second or two: each one kept, none replaced.
  const auto kept = glimbra::testing::set_aside_copies(root, "settings");
  EXPECT_EQ(kept.size(), 4u);

  Settings next;
  next.glimbra_folder = "/srv/g";
  // The set-aside leaves the path free, so a save followed by a load works as usual.
  ASSERT_FALSE(save_settings(path, next));
  EXPECT_EQ(load_settings(path).settings, next);
}

TEST_F(SettingsFile, MissingFileGivesDefaultsAndWritesNothing) {
  // A missing file is not an error. Loading it must not create the file's folder.
  const SettingsRead read = load_settings(root / "none/settings.json");
  EXPECT_EQ(read.settings, Settings{});
  EXPECT_FALSE(fs::exists(root / "none"));
}

TEST_F(SettingsFile, UnreadableFileGivesTheProblemTextAndStays) {
  const fs::path path = root / "settings.json";
  write_file(path, "{\"glimbraFolder\":\"/keep\"}");
  platform::FileCalls calls = platform::system_file_calls();
  // Every open fails with EBUSY, which maps to the InUse problem. The settings stay empty so
  // callers can tell a failed read from defaults, and the file is not set aside.
  calls.open = [](const char*, int, mode_t) {
    errno = EBUSY;
    return -1;
  };
  SettingsRead read;
  {
    platform::ScopedFileCalls scoped(calls);
    read = load_settings(path);
  }
  EXPECT_FALSE(read.settings.has_value());
  EXPECT_EQ(read.problem_text, read_problem_text(kSettingsNoun, StoreProblem::InUse));
  EXPECT_EQ(read_file(path), "{\"glimbraFolder\":\"/keep\"}");
}

TEST_F(SettingsFile, UnknownKeysAreDroppedByTheNextSave) {
  const fs::path path = root / "settings.json";
  // The reader keeps only known keys, so the unknown object-valued key is gone after one load and
  // save.
  write_file(path, "{\"future\":{\"a\":[1,2]},\"glimbraFolder\":\"/g\"}");
  const SettingsRead read = load_settings(path);
  ASSERT_TRUE(read.settings.has_value());
  ASSERT_FALSE(save_settings(path, *read.settings));
  EXPECT_EQ(read_file(path).find("future"), std::string::npos);
}

TEST_F(SettingsFile, LivesInTheConfigFolder) {
  // A set XDG_CONFIG_HOME decides the folder. Once it is unset, HOME/.config is used, with the
  // same folder name below it.
  glimbra::testing::ScopedEnv config("XDG_CONFIG_HOME", (root / "cfg").string());
  EXPECT_EQ(settings_file_path(), root / "cfg/com.glimapp.GlimbraPro/settings.json");
  glimbra::testing::ScopedEnv no_config("XDG_CONFIG_HOME", std::nullopt);
  glimbra::testing::ScopedEnv home("HOME", (root / "home").string());
  EXPECT_EQ(settings_file_path(), root / "home/.config/com.glimapp.GlimbraPro/settings.json");
}

// A file set aside costs the user the Glimbra folder: the defaults come back, the file is kept whole beside
// them, and the user is told.
TEST_F(SettingsFile, FilesSetAsideAreKeptWholeAndSaid) {
  // Builds an object of exactly size bytes. The head is 29 bytes and the closing quote and brace
  // add 2, so a size of S gets S − 31 x's. kMaxSettingsBytes lands exactly on the limit, and one
  // more byte passes it.
  const auto padded = [](std::size_t size) {
    const std::string head = "{\"glimbraFolder\":\"/g\",\"pad\":\"";
    return head + std::string(size - head.size() - 2, 'x') + "\"}";
  };
  struct Case {
    std::string name;
    std::string text;
    std::optional<std::string> said;  // none: the file is read
  };
  const std::vector<Case> cases = {
      {"as large as allowed", padded(kMaxSettingsBytes), std::nullopt},
      {"a byte larger", padded(kMaxSettingsBytes + 1), settings_too_large_text()},
      {"not JSON", "{\"glimbraFolder\":", settings_set_aside_text()},
      {"a Glimbra folder holding a NUL", "{\"glimbraFolder\":\"/g\\u0000/x\",\"folderSetupCompleted\":true}",
       settings_set_aside_text()},
      {"a Screenshots folder holding a NUL", "{\"glimbraFolder\":\"/g\",\"screenshotsFolder\":\"/s\\u0000\"}",
       settings_set_aside_text()},
      {"a NUL after the object", std::string("{\"glimbraFolder\":\"/g\"}\0", 23), settings_set_aside_text()},
      {"white space after the object", "{\"glimbraFolder\":\"/g\"} \r\n\t", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root / c.name;
    fs::create_directories(folder);
    const fs::path path = folder / "settings.json";
    write_file(path, c.text);
    const SettingsRead read = load_settings(path);
    ASSERT_TRUE(read.settings.has_value()) << read.problem_text;
    // settings_set_aside_notice gives, for a path, what the user should be told after its load. It
    // gives nothing when the file was read normally.
    EXPECT_EQ(settings_set_aside_notice(path), c.said);
    if (!c.said) {
      EXPECT_EQ(read.settings->glimbra_folder, "/g");
      EXPECT_TRUE(fs::exists(path));
      continue;
    }
    EXPECT_EQ(*read.settings, Settings{});
    // Exactly one copy is kept, byte for byte. A second load finds no file and gives defaults
    // again.
    const auto kept = glimbra::testing::set_aside_copies(folder, "settings");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), c.text);  // nothing lost
    EXPECT_EQ(load_settings(path).settings, Settings{});
  }
  EXPECT_EQ(settings_set_aside_text(),
            "Glimbra Pro couldn\u2019t read your settings, so it started with the default settings. Nothing has been "
            "lost: the file is kept where it was, with \u201Ccorrupt\u201D in its name.");
}

TEST_F(SettingsFile, AFileWhoseTimesAreNotSafelyPastIsReadEveryTime) {
  const fs::path path = root / "settings.json";
  write_file(path, "{\"glimbraFolder\":\"/g\"}");
  // A modification time ahead of the clock: a later write could carry the same time.
  timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 3600, 5}};
  // UTIME_OMIT keeps the access time as it is. The modification time is set an hour ahead of now.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  std::atomic<int> reads = 0;
  const platform::ScopedFileCalls scoped(glimbra::testing::faulty_file_calls(
      {glimbra::testing::acting(glimbra::testing::FileCall::open, 0, path.string(), [&reads] { ++reads; })}));
  // Three loads make three opens. Such a file is never served from the record of an earlier read.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(load_settings(path).settings->glimbra_folder, "/g");
  EXPECT_EQ(reads.load(), 3);
}
