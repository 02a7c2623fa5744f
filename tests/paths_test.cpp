/*
 * Tests the platform path helpers: lossy conversion of path bytes to text, whether two folders
 * overlap, home-relative display text, and the lookup of well-known user folders. The overlap
 * tests build trees under the fixture's temporary root and, when privileged, under real mounts
 * made by ScopedMounts. Each pair is checked in both orders. The known-folder tests set or clear
 * HOME and XDG variables through ScopedEnv, and a later ScopedEnv for the same variable overrides
 * an earlier one that is still alive, which the XDG_CONFIG_HOME steps rely on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/app_folders.h"
#include "platform/folder_overlap.h"
#include "platform/friendly_path.h"
#include "platform/known_folders.h"
#include "platform/path_text.h"
#include "support/scoped_mounts.h"
#include "support/temp_folder.h"

using namespace glimbra::platform;
namespace fs = std::filesystem;

using TempFolder = glimbra::testing::TempFolderTest;
using glimbra::testing::ScopedEnv;

// A well-formed multi-byte sequence passes through unchanged, while the lone 0xFF byte, which can
// never appear in UTF-8, becomes the three-byte replacement character and leaves the neighbouring
// "a" and "b" in place.
TEST(PathText, InvalidBytesBecomeReplacementCharacters) {
  EXPECT_EQ(path_to_string_lossy("/home/ana/caf\xC3\xA9"), "/home/ana/caf\xC3\xA9");
  EXPECT_EQ(path_to_string_lossy("/tmp/a\xFF"
                                 "b"),
            "/tmp/a\xEF\xBF\xBD"
            "b");
}

using FolderOverlap = TempFolder;

// Overlap means one folder equals or holds the other, compared by whole components after
// separators, "." and ".." are normalized and case is folded beyond ASCII. A text prefix such as A
// against AB does not count, and an empty path overlaps nothing.
TEST_F(FolderOverlap, ComponentsNotTextPrefixes) {
  struct Case {
    std::string a;
    std::string b;
    bool expected;
  };
  // None of these folders are created, so the cases exercise purely lexical handling of paths that
  // may not exist.
  const std::string r = root.string();
  const std::vector<Case> cases = {
      {r + "/A", r + "/a/b", true},  // lower-cased components
      {r + "/A", r + "/AB", false},  // not a text prefix
      {r + "/A", r + "/A", true},
      {r + "/A/", r + "/A", true},
      {r + "//A///b", r + "/A/b", true},
      {"", r, false},
      {r, "", false},
      {"/", r + "/x", true},              // the root holds everything
      {r + "/x/../A", r + "/A/b", true},  // ".." resolves even where the folders do not exist
      {r + "/x/../B", r + "/A", false},
      {r + "/\xCE\x9F\xCE\xA3", r + "/\xCE\xBF\xCF\x82/y", true},  // ΟΣ and ος
  };
  // The check must not depend on argument order, so every pair is tried both ways.
  for (const auto& c : cases) {
    EXPECT_EQ(folders_overlap(c.a, c.b), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(folders_overlap(c.b, c.a), c.expected) << "symmetric: " << c.a << " / " << c.b;
  }
}

// Symlinks are resolved before comparing, so link and real name the same folder from either side.
TEST_F(FolderOverlap, FollowsSymlinks) {
  fs::create_directories(root / "real/inner");
  fs::create_directories(root / "other");
  fs::create_directory_symlink(root / "real", root / "link");
  EXPECT_TRUE(folders_overlap(root / "link", root / "real/inner"));
  EXPECT_TRUE(folders_overlap(root / "real", root / "link/inner"));
  EXPECT_TRUE(folders_overlap(root / "link/inner/..", root / "real"));
  // other is only a sibling of real, so sharing the temporary root does not make them overlap.
  EXPECT_FALSE(folders_overlap(root / "link", root / "other"));
  // Two spellings of one folder, through the link and directly, must yield identical component
  // keys.
  EXPECT_EQ(path_components_key(root / "link/inner"), path_components_key(root / "real/inner"));
}

// Mounts made over a fresh volume that holds a Glimbra folder (home/Glimbra, with the project X, its folder X/Y and
// an empty folder Drive) and a Screenshots folder (Pictures/Shots, with the empty folders Sub and Card): each a bind
// of one folder of the volume at another or, with no source, a fresh volume made with a folder Sub.
struct MountedFolders {
  const char* name;
  // Mounts are applied in order, with source and target relative to the volume; an empty source
  // means a fresh tmpfs, and "." means the volume itself.
  std::vector<std::pair<std::string, std::string>> mounts;  // source, target
  std::string a;
  std::string b;
  bool expected;
};

// Bind mounts make one folder reachable under two unrelated paths that symlink resolution cannot
// reveal, so overlap has to be judged by the folder actually mounted.
TEST_F(FolderOverlap, SeesThroughBindMounts) {
  const std::string glimbra = "home/Glimbra", shots = "Pictures/Shots";
  // For example, binding the volume root at view makes view/Pictures/Shots the same folder as
  // Pictures/Shots, apart from home/Glimbra, giving false, while view/home/Glimbra/X lies inside
  // home/Glimbra, giving true.
  const std::vector<MountedFolders> cases = {
      {"a project bound at the Screenshots folder", {{glimbra + "/X", shots}}, glimbra, shots, true},
      {"a folder yet to be made in it", {{glimbra + "/X", shots}}, glimbra, shots + "/Later/On", true},
      {"a folder of a project bound there", {{glimbra + "/X/Y", shots}}, glimbra, shots, true},
      {"the Glimbra folder bound there", {{glimbra, shots}}, glimbra, shots, true},
      {"a folder holding the Glimbra folder bound there", {{"home", shots}}, glimbra, shots, true},
      {"the volume's own root bound there", {{".", shots}}, glimbra, shots, true},
      {"an unrelated folder bound there", {{"Other", shots}}, glimbra, shots, false},
      {"a folder of the Screenshots folder bound at the Glimbra folder",
       {{shots + "/Sub", glimbra}},
       glimbra,
       shots,
       true},
      {"the volume's root seen a second time, apart", {{".", "view"}}, glimbra, "view/" + shots, false},
      {"the volume's root seen a second time, a project", {{".", "view"}}, glimbra, "view/" + glimbra + "/X", true},
      {"a volume inside the Glimbra folder, its folder bound at the Screenshots folder",
       {{"", glimbra + "/Drive"}, {glimbra + "/Drive/Sub", shots}},
       glimbra,
       shots,
       true},
      {"a volume inside the Glimbra folder, another one's folder bound at the Screenshots folder",
       {{"", glimbra + "/Drive"}, {"", "Other"}, {"Other/Sub", shots}},
       glimbra,
       shots,
       false},
      {"a volume inside the Screenshots folder, its folder bound at the Glimbra folder",
       {{"", shots + "/Card"}, {shots + "/Card/Sub", glimbra}},
       glimbra,
       shots,
       true},
      {"the folder holding the Screenshots folder bound inside the Glimbra folder",
       {{"Pictures", glimbra + "/Drive"}},
       glimbra,
       shots,
       true},
      {"an unrelated folder bound inside the Glimbra folder", {{"Other", glimbra + "/Drive"}}, glimbra, shots, false},
  };
  // Each case mounts a fresh tmpfs at volume and recreates the base folders, so every case starts
  // from the same tree.
  for (const MountedFolders& c : cases) {
    const fs::path volume = root / "volume";
    fs::create_directories(volume);
    glimbra::testing::ScopedMounts mounts;
    // A nonzero result is an errno-style code for strerror; failing here skips the rest of the
    // test, since no case can run without mount privilege.
    if (const int error = mounts.tmpfs(volume))
      GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
    for (const char* folder :
         {"home/Glimbra/X/Y", "home/Glimbra/Drive", "Pictures/Shots/Sub", "Pictures/Shots/Card", "Other", "view"}) {
      fs::create_directories(volume / folder);
    }
    for (const auto& [source, target] : c.mounts) {
      // A fresh tmpfs gets its own Sub folder right away, so a later entry in the same case can
      // bind from it, as in the Drive then Drive/Sub cases.
      const int error = source.empty() ? mounts.tmpfs(volume / target) : mounts.bind(volume / source, volume / target);
      ASSERT_EQ(error, 0) << c.name << ": " << std::strerror(error);
      if (source.empty()) fs::create_directory(volume / target / "Sub");
    }
    EXPECT_EQ(folders_overlap(volume / c.a, volume / c.b), c.expected) << c.name;
    EXPECT_EQ(folders_overlap(volume / c.b, volume / c.a), c.expected) << "symmetric: " << c.name;
  }
}

// Paths inside home show relative with " / " between components; "." and doubled separators are
// dropped, but ".." is kept. Home itself, paths outside it, paths differing in case and relative
// paths are returned as given.
TEST(FriendlyPath, RelativeToTheHomeFolder) {
  const fs::path home = "/home/ana";
  struct Case {
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"/home/ana/Pictures/Screenshots", "Pictures / Screenshots"},
      {"/home/ana/Downloads/", "Downloads"},
      {"/home//ana/./Downloads", "Downloads"},
      {"/home/ana", "/home/ana"},
      {"/home/ana/", "/home/ana/"},
      {"/home/anabel/x", "/home/anabel/x"},
      {"/home/Ana/Pictures", "/home/Ana/Pictures"},  // case counts
      {"/srv/captures", "/srv/captures"},
      {"/", "/"},
      {"home/ana/x", "home/ana/x"},  // a relative path is not inside
      {"/home/ana/../bob", ".. / bob"},
      {"/home/ana/caf\xFF", "caf\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(friendly_path_text(c.path, home), c.expected) << c.path;
  // With no home folder known, nothing is treated as inside it.
  EXPECT_EQ(friendly_path_text("/home/ana/x", std::nullopt), "/home/ana/x");
}

using KnownFolders = TempFolder;

// Without a user-dirs.dirs file, folders default under HOME, and existing_known_folder reports
// nullopt for one not on disk.
TEST_F(KnownFolders, FromTheXdgUserDirs) {
  fs::create_directories(root / "home/.config");
  ScopedEnv home("HOME", (root / "home").string());
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(known_folder_path(KnownFolder::Profile), root / "home");
  EXPECT_EQ(known_folder_path(KnownFolder::Downloads), root / "home/Downloads");
  EXPECT_EQ(known_folder_path(KnownFolder::Screenshots), root / "home/Pictures/Screenshots");
  EXPECT_EQ(existing_known_folder(KnownFolder::Downloads), std::nullopt);

  // Only exact keys count, so the DIRX line is ignored. $HOME is expanded, an escaped quote is
  // unescaped and the trailing slash is dropped; Screenshots then follows the new Pictures folder.
  std::ofstream(root / "home/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                      << "XDG_DOWNLOAD_DIR=\"$HOME/Stuff/Down\\\"loads/\"\n"
                                                      << "XDG_PICTURES_DIR=\"/srv/pics\"\n"
                                                      << "XDG_DOWNLOAD_DIRX=\"/wrong\"\n";
  EXPECT_EQ(known_folder_path(KnownFolder::Downloads), root / "home/Stuff/Down\"loads");
  EXPECT_EQ(known_folder_path(KnownFolder::Pictures), fs::path("/srv/pics"));
  EXPECT_EQ(known_folder_path(KnownFolder::Screenshots), fs::path("/srv/pics/Screenshots"));

  fs::create_directories(root / "home/Stuff/Down\"loads");
  EXPECT_EQ(existing_known_folder(KnownFolder::Downloads), root / "home/Stuff/Down\"loads");

  // Pointing XDG_CONFIG_HOME elsewhere hides that file, so Downloads falls back to its default,
  // and a relative value is ignored in favour of HOME/.config.
  ScopedEnv config_elsewhere("XDG_CONFIG_HOME", (root / "elsewhere").string());
  EXPECT_EQ(known_folder_path(KnownFolder::Downloads), root / "home/Downloads");
  EXPECT_EQ(user_config_folder(), root / "elsewhere");
  ScopedEnv relative_config("XDG_CONFIG_HOME", "relative/config");
  EXPECT_EQ(user_config_folder(), root / "home/.config");
}

// Config and cache fall back under HOME when unset, data follows XDG_DATA_HOME, each uses the
// program's own subfolder, and thumbnails sit inside the cache one.
TEST_F(KnownFolders, TheProgramsOwnFolders) {
  ScopedEnv home("HOME", (root / "home").string());
  ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  ScopedEnv data("XDG_DATA_HOME", (root / "data").string());
  ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
  EXPECT_EQ(app_config_folder(), root / "home/.config/com.glimapp.GlimbraPro");
  EXPECT_EQ(app_data_folder(), root / "data/com.glimapp.GlimbraPro");
  EXPECT_EQ(thumbnails_folder(), root / "home/.cache/com.glimapp.GlimbraPro/Thumbnails");
}
