// Moving captures and folders to the Trash: where they land (the freedesktop Trash of a data folder of the
// test's own, or the Trash folder of another volume) with the records the file manager restores them by, the
// reason every failure gives, and items that no Trash serves, which stay where they are.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <system_error>
#include <vector>

#include "fileops/recycle.h"
#include "platform/folder_handle.h"
#include "platform/trash.h"
#include "support/capture_fixtures.h"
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
const std::string kNoTrashInMemory =
    "it can\u2019t go to the Trash here (a drive kept in memory, which has no Trash), so Glimbra Pro didn\u2019t "
    "delete it";
const std::string kNoTrashOnBindMount =
    "it can\u2019t go to the Trash here (a folder mounted from another place, which has no Trash of its own), so "
    "Glimbra Pro didn\u2019t delete it";
const std::string kTrashUnusable =
    "your Trash can\u2019t be used (its folder is missing or Glimbra Pro may not write to it), so Glimbra Pro "
    "didn\u2019t delete it";

// Each file, as a capture of the library whose folder is `library`, sent to the Trash in turn.
std::vector<fileops::RecycleResult> recycle_files(const fs::path& library, const std::vector<fs::path>& files) {
  std::vector<index::Capture> captures;
  captures.reserve(files.size());
  for (const fs::path& file : files) captures.push_back(testing::listed_capture("ptest", file));
  std::vector<fileops::RecycleResult> results;
  results.reserve(captures.size());
  for (const index::Capture& capture : captures) results.push_back(fileops::recycle_capture(library, capture));
  return results;
}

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

  EXPECT_EQ(recycle_files(root, {root / "shot.png"}), std::vector<fileops::RecycleResult>{std::nullopt});
  const platform::HeldFolder trips = platform::FolderHandle::open_below(root, root / "Trips");
  ASSERT_TRUE(trips.folder) << trips.error.message();
  EXPECT_EQ(fileops::recycle_held_folder(root / "Trips", *trips.folder), std::nullopt);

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
    EXPECT_EQ(recycle_files(root, {root / "a" / one.name, root / "b" / one.name}),
              (std::vector<fileops::RecycleResult>{std::nullopt, std::nullopt}));
    EXPECT_EQ(testing::read_file(trash() / "files" / one.first), "a");
    EXPECT_EQ(testing::read_file(trash() / "files" / one.second), "b");
    EXPECT_EQ(recorded_place(trash() / "info" / (one.second + ".trashinfo")),
              (root / "b").string() + "/" + one.escaped);
  }
}

// The item goes out of the folder held open, whatever lies at that folder's path by then: a link put there sends
// nothing outside to the Trash. Only the item asked for goes: another item at its name is not taken.
TEST_F(Trash, AnItemGoesOutOfItsHeldFolderWhateverLiesAtItsPathNow) {
  fs::create_directories(root / "Trips");
  testing::write_file(root / "Trips" / "t1.png", "capture");
  testing::write_file(root / "Trips" / "t2.png", "another");
  const testing::TempFolder outside;
  testing::write_file(outside.path() / "t1.png", "outside");
  const index::Capture t1 = testing::listed_capture("pt1", root / "Trips" / "t1.png");
  const platform::HeldFolder held = platform::FolderHandle::open_below(root, root / "Trips");
  ASSERT_TRUE(held.folder);
  fs::rename(root / "Trips", root / "Trips-real");
  fs::create_directory_symlink(outside.path(), root / "Trips");
  const auto trash_t1_at = [&](const char* name) {
    return platform::trash_item_at(held.folder->fd(), name, (root / "Trips" / name).c_str(),
                                   static_cast<dev_t>(t1.device), static_cast<ino_t>(t1.inode));
  };

  EXPECT_EQ(trash_t1_at("t2.png"), std::error_code(ENOENT, std::system_category()));
  EXPECT_EQ(testing::read_file(root / "Trips-real" / "t2.png"), "another");
  const std::error_code error = trash_t1_at("t1.png");
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(testing::read_file(outside.path() / "t1.png"), "outside");
  EXPECT_FALSE(fs::exists(root / "Trips-real" / "t1.png"));
  EXPECT_EQ(testing::read_file(trash() / "files" / "t1.png"), "capture");
  EXPECT_FALSE(fs::exists(trash() / "files" / "t2.png"));
}

// The names at the top of a folder.
std::vector<std::string> names_at(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A volume that refuses the no-replace rename and has no hard links, as the file calls make it: a capture and a
// folder still go to the Trash with their records. A name another process takes in the Trash just before the last
// look at it is never replaced: the capture takes the next name there, and only its own record is kept.
TEST_F(Trash, ItemsGoToTheTrashWhereTheVolumeRefusesTheFlagAndLinks) {
  const testing::VolumeKind volume{"the flag refused, no hard links", EINVAL, EPERM};
  testing::write_file(root / "shot.png", "capture");
  fs::create_directories(root / "Trips");
  testing::write_file(root / "Trips" / "t1.png", "trip");
  const auto take = [] {
    fs::create_directories(trash() / "files");
    testing::write_file(trash() / "files" / "shot.png", "another");
  };
  {
    const platform::ScopedFileCalls calls(testing::faulty_file_calls(testing::volume_faults(volume, take, "shot.png")));
    EXPECT_EQ(recycle_files(root, {root / "shot.png"}), std::vector<fileops::RecycleResult>{std::nullopt});
    const platform::HeldFolder trips = platform::FolderHandle::open_below(root, root / "Trips");
    ASSERT_TRUE(trips.folder) << trips.error.message();
    EXPECT_EQ(fileops::recycle_held_folder(root / "Trips", *trips.folder), std::nullopt);
  }
  EXPECT_EQ(names_at(root), std::vector<std::string>{});
  EXPECT_EQ(names_at(trash() / "files"), (std::vector<std::string>{"Trips", "shot.2.png", "shot.png"}));
  EXPECT_EQ(testing::read_file(trash() / "files" / "shot.png"), "another");
  EXPECT_EQ(testing::read_file(trash() / "files" / "shot.2.png"), "capture");
  EXPECT_EQ(testing::read_file(trash() / "files" / "Trips" / "t1.png"), "trip");
  EXPECT_EQ(names_at(trash() / "info"), (std::vector<std::string>{"Trips.trashinfo", "shot.2.png.trashinfo"}));
  EXPECT_EQ(recorded_place(trash() / "info" / "shot.2.png.trashinfo"), (root / "shot.png").string());
  EXPECT_EQ(recorded_place(trash() / "info" / "Trips.trashinfo"), (root / "Trips").string());
}

// A writer that replaces the capture by a new file at its name as the capture goes to the Trash, on a volume without
// the no-replace rename and without links: only the file the library listed goes. Where the rename found no file
// at the name, the capture is gone, not the Trash unusable; where the rename took the writer's new version, it
// comes back from the Trash, to the name or, where the writer has put a newer one there since, beside it. Neither
// leaves anything in the Trash, and the capture can no longer be found.
TEST_F(Trash, AWriterReplacingTheCaptureAsItGoesKeepsItsFilesOutOfTheTrash) {
  const testing::VolumeKind volume{"the flag refused, no hard links", EINVAL, EPERM};
  const fs::path capture = root / "shot.png";
  // A writer that removes the file and writes it anew, and one that writes a new file and renames it over the name.
  const auto write_anew = [](const fs::path& at, const std::string& bytes) {
    fs::remove(at);
    testing::write_file(at, bytes);
  };
  const auto save_over = [](const fs::path& at, const std::string& bytes) {
    testing::write_file(at.string() + ".new", bytes);
    fs::rename(at.string() + ".new", at);
  };
  struct Case {
    std::string name;
    std::vector<testing::FileFault> writer;
    std::map<std::string, std::string> after;  // the library's folder after it
  };
  // The rename into the Trash after its name there is held; the writer's version just before it.
  testing::FileFault vanishing = testing::failing(FileCall::rename, 1, ENOENT);
  vanishing.when = testing::naming(trash() / "files" / "shot.png");
  vanishing.action = [&] { write_anew(capture, "new version"); };
  testing::FileFault first_version =
      testing::acting(FileCall::rename, 1, "", [&] { save_over(capture, "first new version"); });
  first_version.when = vanishing.when;
  // A newer version as the first comes back to its name.
  testing::FileFault newer_version = testing::failing(FileCall::rename_no_replace, 1, EINVAL);
  newer_version.when = testing::naming(capture);
  newer_version.action = [&] { save_over(capture, "newer version"); };
  const std::vector<Case> cases = {
      {"the rename finds no file, a new one at the name after it", {vanishing}, {{"shot.png", "new version"}}},
      {"the rename takes the writer's new version", {first_version}, {{"shot.png", "first new version"}}},
      {"the rename takes the writer's new version, a newer one at the name as it comes back",
       {first_version, newer_version},
       {{"shot.png", "newer version"}, {"shot 2.png", "first new version"}}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(trash());
    for (const auto& entry : fs::directory_iterator(root)) fs::remove_all(entry.path());
    testing::write_file(capture, "capture");
    const index::Capture listed = testing::listed_capture("ptest", capture);
    std::vector<testing::FileFault> faults = one.writer;
    for (testing::FileFault& fault : testing::volume_faults(volume)) faults.push_back(std::move(fault));
    {
      const platform::ScopedFileCalls calls(testing::faulty_file_calls(faults));
      EXPECT_EQ(fileops::recycle_capture(root, listed), fileops::RecycleResult(fileops::kGoneReason));
    }
    std::map<std::string, std::string> files;
    for (const std::string& name : names_at(root)) files[name] = testing::read_file(root / name);
    EXPECT_EQ(files, one.after);
    EXPECT_EQ(names_at(trash() / "files"), std::vector<std::string>{});
    EXPECT_EQ(names_at(trash() / "info"), std::vector<std::string>{});
  }
}

// An item on another volume than the home Trash's goes to that volume's own Trash folder, made for this user at
// its root, and its record gives its place from the root, so that it holds wherever the volume is mounted. A
// shared `.Trash` serves only as the freedesktop rules allow (a folder with the sticky bit, not a link), and a
// Trash folder that is no folder of this user's own is never written to. A bind mount of a folder has no Trash, as
// the desktop's Trash would not list what went there, and the answer says it is such a folder. Where the item does
// not go, the volume is left as it was: no Trash folder is made for it, or left made.
TEST_F(Trash, AnItemOnAnotherVolumeGoesToTheTrashOfThatVolume) {
  const std::string uid = std::to_string(::getuid());
  const testing::TempFolder outside;
  testing::write_file(outside.path() / "elsewhere.png", "elsewhere");
  const auto shared = [](const fs::path& at, mode_t mode) {
    fs::create_directory(at);
    ::chmod(at.c_str(), mode);
  };
  const auto nothing = [](const fs::path&, testing::ScopedMounts&) {};
  // The capture's name given to a file by a bind mount: a mount point cannot be renamed into the Trash.
  const auto mounted_over = [](const fs::path& file) {
    return [file](const fs::path& top, testing::ScopedMounts& mounts) {
      ASSERT_EQ(mounts.bind(file.empty() ? top / "other.png" : file, top / "Trip" / "shot.png"), 0);
    };
  };
  struct Case {
    std::string name;
    std::function<void(const fs::path& top, testing::ScopedMounts& mounts)> prepare;
    std::string trash_or_reason;  // the Trash folder the capture lands in, or why it stays
    bool bind = false;
  };
  const std::vector<Case> cases = {
      {"no Trash folder yet", nothing, ".Trash-" + uid},
      {"a shared .Trash with the sticky bit",
       [&](const fs::path& top, testing::ScopedMounts&) { shared(top / ".Trash", 01777); }, ".Trash/" + uid},
      {"a .Trash without the sticky bit",
       [&](const fs::path& top, testing::ScopedMounts&) { shared(top / ".Trash", 0777); }, ".Trash-" + uid},
      {"a .Trash that is a link to a shared folder",
       [&](const fs::path& top, testing::ScopedMounts&) {
         shared(outside.path() / "shared", 01777);
         fs::create_directory_symlink(outside.path() / "shared", top / ".Trash");
       },
       ".Trash-" + uid},
      {"this user's Trash folder a link elsewhere",
       [&](const fs::path& top, testing::ScopedMounts&) {
         fs::create_directory_symlink(outside.path(), top / (".Trash-" + uid));
       },
       kNoTrashHere},
      {"this user's Trash folder a plain file",
       [&](const fs::path& top, testing::ScopedMounts&) { testing::write_file(top / (".Trash-" + uid), "a file"); },
       kTrashUnusable},
      {"a bind mount of a folder", nothing, kNoTrashOnBindMount, true},
      {"the capture a file of another volume mounted there", mounted_over(outside.path() / "elsewhere.png"),
       kNoTrashHere},
      {"the capture a file of this volume mounted there", mounted_over({}), "it is open in another app"},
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
    testing::write_file(top / "other.png", "other");
    one.prepare(top, mounts);
    const std::string bytes = testing::read_file(top / "Trip" / "shot.png");
    const std::vector<std::string> before = names_at(top);

    const auto results = recycle_files(top, {top / "Trip" / "shot.png"});
    if (one.trash_or_reason.rfind(".Trash", 0) == 0) {
      EXPECT_EQ(results, std::vector<fileops::RecycleResult>{std::nullopt});
      EXPECT_EQ(testing::read_file(top / one.trash_or_reason / "files" / "shot.png"), "capture");
      EXPECT_EQ(recorded_place(top / one.trash_or_reason / "info" / "shot.png.trashinfo"), "Trip/shot.png");
    } else {
      EXPECT_EQ(results, std::vector<fileops::RecycleResult>{one.trash_or_reason});
      EXPECT_EQ(testing::read_file(top / "Trip" / "shot.png"), bytes);
      EXPECT_EQ(names_at(top), before);
    }
    EXPECT_FALSE(fs::exists(trash() / "files" / "shot.png"));
    for (const auto& entry : fs::recursive_directory_iterator(outside.path())) {
      EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "elsewhere.png") << entry.path();
    }
  }
}

// What the Trash answers, and the reason the capture gets for it; a success that left the capture in place is no
// success.
TEST_F(Trash, EveryFailureHasItsReasonAndTheItemStays) {
  const auto system = [](int error) { return std::error_code(error, std::system_category()); };
  const auto of_trash_folder = [](int error) { return std::error_code(error, platform::trash_folder_category()); };
  struct Case {
    std::string name;
    std::error_code answer;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no Trash for the item", system(ENOTSUP), kNoTrashHere},
      {"no Trash on a btrfs subvolume",
       std::error_code(static_cast<int>(platform::NoTrashVolume::subvolume), platform::no_trash_category()),
       "it can\u2019t go to the Trash here (a subvolume of its drive, which has no Trash of its own), so Glimbra Pro "
       "didn\u2019t delete it"},
      {"in use", system(EBUSY), "it is open in another app"},
      {"access refused", system(EACCES), "the system denied access to it"},
      {"not permitted", system(EPERM), "the system denied access to it"},
      {"cancelled", system(ECANCELED), "moving it to the Trash was cancelled"},
      {"the Trash folder may not be written to", of_trash_folder(EACCES), kTrashUnusable},
      {"the Trash folder not a folder", of_trash_folder(ENOTDIR), kTrashUnusable},
      {"anything else", system(EIO), "the system reported an error: Input/output error"},
      {"read-only volume", system(EROFS), "the system reported an error: Read-only file system"},
      {"success reported, item still there", {}, "the system left it where it was"},
  };
  testing::write_file(root / "shot.png", "capture");
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    platform::FileCalls calls = platform::system_file_calls();
    calls.trash = [answer = one.answer](int, const char*, const char*, dev_t, ino_t) { return answer; };
    const platform::ScopedFileCalls faults(calls);
    EXPECT_EQ(recycle_files(root, {root / "shot.png"}), std::vector<fileops::RecycleResult>{one.reason});
    EXPECT_EQ(testing::read_file(root / "shot.png"), "capture");
  }
}

TEST_F(Trash, AnItemGoneBeforeTheTrashTookItCanNoLongerBeFound) {
  testing::write_file(root / "shot.png", "capture");
  testing::FileFault gone = testing::failing(FileCall::trash, 1, ENOENT);
  gone.action = [this] { fs::remove(root / "shot.png"); };
  const platform::ScopedFileCalls faults(testing::faulty_file_calls({gone}));
  EXPECT_EQ(recycle_files(root, {root / "shot.png"}), std::vector<fileops::RecycleResult>{"it can no longer be found"});
}

// The user's own Trash that cannot be used (a plain file where its folder, or one of its halves, must be): the
// capture is still in place, and the answer names the Trash rather than the capture or the drive.
TEST_F(Trash, AnUnusableTrashIsNamedAsTheReason) {
  std::error_code ignored;
  fs::rename(trash(), TrashFolder::home / "Trash.kept", ignored);
  testing::write_file(root / "shot.png", "capture");
  for (const fs::path& plain : {trash(), trash() / "files", trash() / "info"}) {
    SCOPED_TRACE(plain.filename().string());
    fs::remove_all(trash());
    fs::create_directories(plain.parent_path());
    testing::write_file(plain, "not a folder");
    EXPECT_EQ(recycle_files(root, {root / "shot.png"}), std::vector<fileops::RecycleResult>{kTrashUnusable});
    EXPECT_EQ(testing::read_file(root / "shot.png"), "capture");
  }
  fs::remove_all(trash());
  fs::rename(TrashFolder::home / "Trash.kept", trash(), ignored);
}

TEST_F(Trash, OneFailureDoesNotStopTheOthers) {
  for (const char* name : {"a.png", "b.png", "c.png"}) testing::write_file(root / name, name);
  const platform::ScopedFileCalls faults(
      testing::faulty_file_calls({testing::failing(FileCall::trash, 1, EBUSY, "b.png")}));
  const auto results = recycle_files(root, {root / "a.png", root / "gone.png", root / "b.png", root / "c.png"});
  EXPECT_EQ(results, (std::vector<fileops::RecycleResult>{std::nullopt, "it can no longer be found",
                                                          "it is open in another app", std::nullopt}));
  EXPECT_EQ(fs::exists(root / "b.png"), true);
  EXPECT_EQ(fs::exists(root / "a.png") || fs::exists(root / "c.png"), false);
}

// Only a regular file goes as a capture. A folder, a FIFO or a link that bears the device and inode the capture was
// listed with (a number another kind of item took over once the capture's file was gone) is not the capture: it
// fails as gone and stays, and nothing reaches the Trash.
TEST_F(Trash, OnlyARegularFileGoesAsACapture) {
  const fs::path trips = root / "Trips";
  fs::create_directories(trips);
  testing::write_file(root / "target.png", "target");
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
  };
  const std::vector<Case> cases = {
      {"folder.png", [](const fs::path& at) { fs::create_directory(at); }, fs::file_type::directory},
      {"fifo.png", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"link.png", [&](const fs::path& at) { fs::create_symlink(root / "target.png", at); }, fs::file_type::symlink},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    ASSERT_NO_FATAL_FAILURE(one.make(trips / one.name));
    EXPECT_EQ(recycle_files(root, {trips / one.name}), std::vector<fileops::RecycleResult>{fileops::kGoneReason});
    EXPECT_EQ(fs::symlink_status(trips / one.name).type(), one.type);
    EXPECT_FALSE(fs::exists(fs::symlink_status(trash() / "files" / one.name)));
  }
  EXPECT_EQ(testing::read_file(root / "target.png"), "target");
}

// An item on a volume kept in memory is never deleted, and the answer says what kind of volume it is on, rather than
// calling it a network drive: the system's own /dev/shm, a tmpfs mounted for the user, and a folder of a RAM volume
// mounted in another place (the memory is what the user needs to hear of, not the mount).
TEST_F(Trash, AnItemOnAMemoryVolumeIsNeverDeletedAndTheVolumeIsNamed) {
  struct Case {
    std::string name;
    std::function<int(const fs::path& top, testing::ScopedMounts& mounts)> mount;  // 0, or the errno of a refusal
  };
  const std::vector<Case> cases = {
      {"a tmpfs mounted for the user",
       [](const fs::path& top, testing::ScopedMounts& mounts) { return mounts.tmpfs(top); }},
      {"a folder of a RAM volume mounted in another place",
       [this](const fs::path& top, testing::ScopedMounts& mounts) {
         const fs::path ram = root / "ram";
         fs::create_directories(ram);
         if (const int error = mounts.ramfs(ram)) return error;
         fs::create_directories(ram / "folder");
         return mounts.bind(ram / "folder", top);
       }},
  };
  const testing::TempFolder shm(testing::kMemoryVolume);
  testing::write_file(shm.path() / "shot.png", "capture");
  EXPECT_EQ(recycle_files(shm.path(), {shm.path() / "shot.png"}),
            std::vector<fileops::RecycleResult>{kNoTrashInMemory});
  EXPECT_EQ(testing::read_file(shm.path() / "shot.png"), "capture");
  int round = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const fs::path top = root / ("Volume-" + std::to_string(round++));
    fs::create_directories(top);
    testing::ScopedMounts mounts;
    if (const int error = one.mount(top, mounts)) {
      GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
    }
    fs::create_directories(top / "Trip");
    testing::write_file(top / "Trip" / "shot.png", "capture");
    EXPECT_EQ(recycle_files(top, {top / "Trip" / "shot.png"}), std::vector<fileops::RecycleResult>{kNoTrashInMemory});
    EXPECT_EQ(testing::read_file(top / "Trip" / "shot.png"), "capture");
    EXPECT_EQ(names_at(top), std::vector<std::string>{"Trip"});
  }
}

}  // namespace
}  // namespace glimbra
