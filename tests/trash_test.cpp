// Moving captures and folders to the Trash: where they land (the freedesktop Trash of a data folder of the
// test's own, or the Trash folder of another volume) with the records the file manager restores them by, the
// reason every failure gives, and items that no Trash serves, which stay where they are.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "fileops/recycle.h"
#include "platform/folder_handle.h"
#include "platform/trash.h"
#include "support/file_faults.h"
#include "support/scoped_mounts.h"
#include "support/temp_folder.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::FileCall;

// The whole suite shares one data folder, set before any test runs.
class TrashFolder : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/glimbra-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    home = pattern;
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(home, ignored);
  }
  static inline fs::path home;
};

const auto* const kTrashFolder = ::testing::AddGlobalTestEnvironment(new TrashFolder);

fs::path trash() { return TrashFolder::home / "data" / "Trash"; }

class Trash : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    std::error_code ignored;
    fs::remove_all(trash(), ignored);
  }
};

const std::string kNoTrashHere =
    "it can\u2019t go to the Trash here (a network drive, or a drive without a Trash), so Glimbra Pro didn\u2019t "
    "delete it";

// The place a record in a Trash folder gives, checked to be dated as the freedesktop Trash dates it.
std::string recorded_place(const fs::path& record) {
  const std::string text = testing::read_file(record);
  static const std::regex kRecord(
      "\\[Trash Info\\]\nPath=([^\n]*)\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n");
  std::smatch match;
  if (!std::regex_match(text, match, kRecord)) return "not a record: " + text;
  return match[1];
}

TEST_F(Trash, AFileAndAFolderGoToTheTrashWithTheirRecords) {
  testing::write_file(root / "shot.png", "capture");
  fs::create_directories(root / "Trips" / ".hidden");
  testing::write_file(root / "Trips" / ".hidden" / "notes", "kept with the folder");

  const auto results = fileops::recycle_items({root / "shot.png", root / "Trips"});
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], std::nullopt);
  EXPECT_EQ(results[1], std::nullopt);

  EXPECT_FALSE(fs::exists(root / "shot.png"));
  EXPECT_FALSE(fs::exists(root / "Trips"));
  EXPECT_EQ(testing::read_file(trash() / "files" / "shot.png"), "capture");
  EXPECT_EQ(testing::read_file(trash() / "files" / "Trips" / ".hidden" / "notes"), "kept with the folder");
  for (const char* name : {"shot.png", "Trips"}) {
    EXPECT_EQ(recorded_place(trash() / "info" / (std::string(name) + ".trashinfo")), (root / name).string());
  }
}

// Two items of one name: the second takes a numbered name, its extension kept, and each keeps its own record, whose
// place is escaped as a URL path. A name too long for its record's name to fit in a folder entry is shortened, at
// the start of a character.
TEST_F(Trash, ItemsOfOneNameEachKeepTheirOwnRecord) {
  std::string long_stem, long_stem_escaped;
  for (int i = 0; i < 120; ++i) {
    long_stem += "\u00E9";
    long_stem_escaped += "%C3%A9";
  }
  struct Case {
    std::string name, escaped, first, second;
  };
  const std::vector<Case> cases = {
      {"shot 1 \u00E9%.png", "shot%201%20%C3%A9%25.png", "shot 1 \u00E9%.png", "shot 1 \u00E9%.2.png"},
      {long_stem + ".png", long_stem_escaped + ".png", long_stem + ".png", long_stem.substr(0, 238) + ".2.png"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name.size());
    fs::remove_all(trash());
    for (const char* folder : {"a", "b"}) {
      fs::create_directories(root / folder);
      testing::write_file(root / folder / one.name, folder);
    }
    EXPECT_EQ(fileops::recycle_items({root / "a" / one.name, root / "b" / one.name}),
              (std::vector<fileops::RecycleResult>{std::nullopt, std::nullopt}));
    EXPECT_EQ(testing::read_file(trash() / "files" / one.first), "a");
    EXPECT_EQ(testing::read_file(trash() / "files" / one.second), "b");
    EXPECT_EQ(recorded_place(trash() / "info" / (one.second + ".trashinfo")),
              (root / "b").string() + "/" + one.escaped);
  }
}

// The item goes out of the folder held open, whatever lies at that folder's path by then: a link put there sends
// nothing outside to the Trash.
TEST_F(Trash, AnItemGoesOutOfItsHeldFolderWhateverLiesAtItsPathNow) {
  fs::create_directories(root / "Trips");
  testing::write_file(root / "Trips" / "t1.png", "capture");
  const testing::TempFolder outside;
  testing::write_file(outside.path() / "t1.png", "outside");
  const auto held = platform::FolderHandle::open_below(root, root / "Trips");
  ASSERT_TRUE(held);
  fs::rename(root / "Trips", root / "Trips-real");
  fs::create_directory_symlink(outside.path(), root / "Trips");

  ASSERT_EQ(platform::trash_item_at(held->fd(), "t1.png", (root / "Trips" / "t1.png").c_str()), 0)
      << std::strerror(errno);
  EXPECT_EQ(testing::read_file(outside.path() / "t1.png"), "outside");
  EXPECT_FALSE(fs::exists(root / "Trips-real" / "t1.png"));
  EXPECT_EQ(testing::read_file(trash() / "files" / "t1.png"), "capture");
}

// An item on another volume than the home Trash's goes to that volume's own Trash folder, made for this user at
// its root, and its record gives its place from the root, so that it holds wherever the volume is mounted. A
// shared `.Trash` serves only as the freedesktop rules allow (a folder with the sticky bit, not a link), and a
// Trash folder that is no folder of this user's own is never written to. A bind mount of a folder has no Trash, as
// the desktop's Trash would not list what went there.
TEST_F(Trash, AnItemOnAnotherVolumeGoesToTheTrashOfThatVolume) {
  const std::string uid = std::to_string(::getuid());
  const testing::TempFolder outside;
  const auto shared = [](const fs::path& at, mode_t mode) {
    fs::create_directory(at);
    ::chmod(at.c_str(), mode);
  };
  const auto nothing = [](const fs::path&) {};
  struct Case {
    std::string name;
    std::function<void(const fs::path& top)> prepare;
    std::optional<std::string> trash;  // none: refused
    bool bind = false;
  };
  const std::vector<Case> cases = {
      {"no Trash folder yet", nothing, ".Trash-" + uid},
      {"a shared .Trash with the sticky bit", [&](const fs::path& top) { shared(top / ".Trash", 01777); },
       ".Trash/" + uid},
      {"a .Trash without the sticky bit", [&](const fs::path& top) { shared(top / ".Trash", 0777); }, ".Trash-" + uid},
      {"a .Trash that is a link to a shared folder",
       [&](const fs::path& top) {
         shared(outside.path() / "shared", 01777);
         fs::create_directory_symlink(outside.path() / "shared", top / ".Trash");
       },
       ".Trash-" + uid},
      {"this user's Trash folder a link elsewhere",
       [&](const fs::path& top) { fs::create_directory_symlink(outside.path(), top / (".Trash-" + uid)); },
       std::nullopt},
      {"a bind mount of a folder", nothing, std::nullopt, true},
  };
  int round = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const std::string n = std::to_string(round++);
    const fs::path source = root / ("source-" + n), top = root / ("Volume-" + n);
    fs::create_directories(source);
    fs::create_directories(top);
    testing::ScopedMounts mounts;
    if (const int error = one.bind ? mounts.bind(source, top) : mounts.ramfs(top)) {
      GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
    }
    fs::create_directories(top / "Trip");
    testing::write_file(top / "Trip" / "shot.png", "capture");
    one.prepare(top);

    const auto results = fileops::recycle_items({top / "Trip" / "shot.png"});
    if (one.trash) {
      EXPECT_EQ(results, std::vector<fileops::RecycleResult>{std::nullopt});
      EXPECT_EQ(testing::read_file(top / *one.trash / "files" / "shot.png"), "capture");
      EXPECT_EQ(recorded_place(top / *one.trash / "info" / "shot.png.trashinfo"), "Trip/shot.png");
    } else {
      EXPECT_EQ(results, std::vector<fileops::RecycleResult>{kNoTrashHere});
      EXPECT_EQ(testing::read_file(top / "Trip" / "shot.png"), "capture");
    }
    EXPECT_FALSE(fs::exists(trash() / "files" / "shot.png"));
    for (const auto& entry : fs::recursive_directory_iterator(outside.path())) {
      EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
  }
}

TEST_F(Trash, EveryFailureHasItsReasonAndTheItemStays) {
  struct Case {
    std::string name;
    testing::FileFault fault;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no Trash for the item", testing::failing(FileCall::trash, 0, ENOTSUP), kNoTrashHere},
      {"in use", testing::failing(FileCall::trash, 0, EBUSY), "it is open in another app"},
      {"access refused", testing::failing(FileCall::trash, 0, EACCES), "the system denied access to it"},
      {"not permitted", testing::failing(FileCall::trash, 0, EPERM), "the system denied access to it"},
      {"cancelled", testing::failing(FileCall::trash, 0, ECANCELED), "moving it to the Trash was cancelled"},
      {"no Trash folder, item in place", testing::failing(FileCall::trash, 0, ENOENT), kNoTrashHere},
      {"Trash folder not a folder", testing::failing(FileCall::trash, 0, ENOTDIR), kNoTrashHere},
      {"anything else", testing::failing(FileCall::trash, 0, EIO), "the system reported an error: Input/output error"},
      {"read-only volume", testing::failing(FileCall::trash, 0, EROFS),
       "the system reported an error: Read-only file system"},
      {"success reported, item still there", testing::pretending(FileCall::trash, 0),
       "the system left it where it was"},
  };
  testing::write_file(root / "shot.png", "capture");
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const platform::ScopedFileCalls faults(testing::faulty_file_calls({one.fault}));
    EXPECT_EQ(fileops::recycle_items({root / "shot.png"}), std::vector<fileops::RecycleResult>{one.reason});
    EXPECT_EQ(testing::read_file(root / "shot.png"), "capture");
  }
}

TEST_F(Trash, AnItemGoneBeforeTheTrashTookItCanNoLongerBeFound) {
  testing::write_file(root / "shot.png", "capture");
  testing::FileFault gone = testing::failing(FileCall::trash, 1, ENOENT);
  gone.action = [this] { fs::remove(root / "shot.png"); };
  const platform::ScopedFileCalls faults(testing::faulty_file_calls({gone}));
  EXPECT_EQ(fileops::recycle_items({root / "shot.png"}),
            std::vector<fileops::RecycleResult>{"it can no longer be found"});
}

// A plain file where the Trash folder must be: the Trash cannot be made, and the capture is still in place, so
// the answer names the Trash rather than the capture.
TEST_F(Trash, AnUnusableTrashIsNamedAsTheReason) {
  std::error_code ignored;
  fs::rename(trash(), TrashFolder::home / "Trash.kept", ignored);
  fs::create_directories(trash().parent_path());
  testing::write_file(trash(), "not a folder");
  testing::write_file(root / "shot.png", "capture");

  const auto results = fileops::recycle_items({root / "shot.png"});

  fs::remove(trash());
  fs::rename(TrashFolder::home / "Trash.kept", trash(), ignored);
  EXPECT_EQ(results, std::vector<fileops::RecycleResult>{kNoTrashHere});
  EXPECT_EQ(testing::read_file(root / "shot.png"), "capture");
}

TEST_F(Trash, OneFailureDoesNotStopTheOthers) {
  for (const char* name : {"a.png", "b.png", "c.png"}) testing::write_file(root / name, name);
  const platform::ScopedFileCalls faults(
      testing::faulty_file_calls({testing::failing(FileCall::trash, 1, EBUSY, "b.png")}));
  const auto results = fileops::recycle_items({root / "a.png", root / "gone.png", root / "b.png", root / "c.png"});
  EXPECT_EQ(results, (std::vector<fileops::RecycleResult>{std::nullopt, "it can no longer be found",
                                                          "it is open in another app", std::nullopt}));
  EXPECT_EQ(fs::exists(root / "b.png"), true);
  EXPECT_EQ(fs::exists(root / "a.png") || fs::exists(root / "c.png"), false);
}

TEST_F(Trash, AnItemOnASystemMemoryVolumeIsNeverDeleted) {
  const testing::TempFolder folder(testing::kMemoryVolume);
  const fs::path& memory = folder.path();
  testing::write_file(memory / "shot.png", "capture");
  EXPECT_EQ(fileops::recycle_items({memory / "shot.png"}), std::vector<fileops::RecycleResult>{kNoTrashHere});
  EXPECT_EQ(testing::read_file(memory / "shot.png"), "capture");
}

}  // namespace
}  // namespace glimbra
