// Moving captures and folders to the Trash: where they land (the freedesktop Trash of a data folder of the
// test's own), the reason every failure gives, and items that no Trash serves, which stay where they are.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileops/recycle.h"
#include "support/file_faults.h"
#include "support/temp_folder.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::FileCall;

// GLib reads the data folder once per process, so the whole suite shares one, set before any test runs.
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

class Trash : public testing::TempFolderTest {};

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
    const std::string info = testing::read_file(trash() / "info" / (std::string(name) + ".trashinfo"));
    EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
    EXPECT_NE(info.find("Path=" + (root / name).string()), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos) << info;
  }
}

TEST_F(Trash, EveryFailureHasItsReasonAndTheItemStays) {
  const std::string here =
      "it can\u2019t go to the Trash here (a network drive, or a drive without a Trash), so Glimbra Pro didn\u2019t "
      "delete it";
  struct Case {
    std::string name;
    testing::FileFault fault;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no Trash for the item", testing::failing(FileCall::trash, 0, ENOTSUP), here},
      {"in use", testing::failing(FileCall::trash, 0, EBUSY), "it is open in another app"},
      {"access refused", testing::failing(FileCall::trash, 0, EACCES), "the system denied access to it"},
      {"not permitted", testing::failing(FileCall::trash, 0, EPERM), "the system denied access to it"},
      {"cancelled", testing::failing(FileCall::trash, 0, ECANCELED), "moving it to the Trash was cancelled"},
      {"no Trash folder, item in place", testing::failing(FileCall::trash, 0, ENOENT), here},
      {"Trash folder not a folder", testing::failing(FileCall::trash, 0, ENOTDIR), here},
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
  EXPECT_EQ(results,
            std::vector<fileops::RecycleResult>{
                "it can\u2019t go to the Trash here (a network drive, or a drive without a Trash), so Glimbra Pro "
                "didn\u2019t delete it"});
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
  EXPECT_EQ(fileops::recycle_items({memory / "shot.png"}),
            std::vector<fileops::RecycleResult>{
                "it can\u2019t go to the Trash here (a network drive, or a drive without a Trash), so Glimbra Pro "
                "didn\u2019t delete it"});
  EXPECT_EQ(testing::read_file(memory / "shot.png"), "capture");
}

}  // namespace
}  // namespace glimbra
