// Capture file operations: the name check, renames that never replace on any volume (a real exFAT one through FUSE
// too), moves within and across volumes under every failure a file call can give, a move killed half-way, two moves
// of one file at once, where a project folder this program renamed went, and the checks before dragging captures out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collections/collection.h"
#include "collections/collections_store.h"
#include "fileops/capture_commands.h"
#include "fileops/capture_ids.h"
#include "fileops/capture_moves.h"
#include "fileops/drag_out.h"
#include "fileops/file_moves.h"
#include "fileops/item_names.h"
#include "fileops/journalled_rename.h"
#include "fileops/move_journal.h"
#include "fileops/project_commands.h"
#include "fileops/project_renames.h"
#include "fileops/quiet_period.h"
#include "fileops/recycle.h"
#include "library/library_handle.h"
#include "metadata/metadata_store.h"
#include "platform/file_copy.h"
#include "platform/file_stamp.h"
#include "platform/item_identity.h"
#include "platform/rename_without_replacing.h"
#include "platform/write_watch.h"
#include "rules/project_follow.h"
#include "rules/rules_store.h"
#include "stores/store_file.h"
#include "support/capture_fixtures.h"
#include "support/file_faults.h"
#include "support/piece_writer.h"
#include "support/scoped_mounts.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using fileops::FileOpError;
using testing::FileCall;
using testing::FileFault;
using Kind = FileOpError::Kind;

std::string text_of(const std::variant<std::string, FileOpError>& checked) {
  if (auto* error = std::get_if<FileOpError>(&checked)) return "error: " + fileops::file_op_error_text(*error);
  return std::get<std::string>(checked);
}

TEST(ItemNames, TheNameTable) {
  struct Case {
    std::string typed;
    std::string extension;
    std::string expected;  // the cleaned name, or "error: " and the sentence
  };
  const std::string forbidden = "error: Please enter a name without any of these characters: \\ / : * ? \" < > |";
  const std::string too_long = "error: That name is too long for the system. Please choose a shorter one.";
  const std::string astral = "\xF0\x9F\x98\x80";  // U+1F600: two UTF-16 units, four bytes
  std::string astral_128;
  for (int i = 0; i < 128; ++i) astral_128 += astral;
  std::string astral_63;
  for (int i = 0; i < 63; ++i) astral_63 += astral;
  const std::vector<Case> cases = {
      {"   ", "", "error: Please enter a name."},
      {"...", "", "error: Please enter a name."},
      {"..", "", "error: Please enter a name."},
      {" My Shot . ", "", "My Shot"},
      {"a . .", "", "a"},
      {"\u3000Trip\u00A0", "", "Trip"},
      {"Shot.PNG", "png", "Shot"},
      {"shot.png.png", "png", "shot.png"},
      {".png", "png", "error: Please enter a name that does not start with \u201C.\u201D."},
      {"new.jpg", "png", "new.jpg"},
      {"a/b", "", forbidden},
      {"a:b", "", forbidden},
      {"a|b", "", forbidden},
      {"tab\there", "", forbidden},
      {std::string("nul") + '\0' + "byte", "", forbidden},
      {".a|b", "", forbidden},
      {".hidden", "", "error: Please enter a name that does not start with \u201C.\u201D."},
      {"con", "", "error: \u201C" + std::string("con") + "\u201D is a reserved name. Please choose another name."},
      {"CON.txt", "", "error: \u201C" + std::string("CON") + "\u201D is a reserved name. Please choose another name."},
      {"Com1", "png", "error: \u201C" + std::string("Com1") + "\u201D is a reserved name. Please choose another name."},
      {"con .png", "", "error: \u201C" + std::string("con") + "\u201D is a reserved name. Please choose another name."},
      {"aux.final report", "",
       "error: \u201C" + std::string("aux") + "\u201D is a reserved name. Please choose another name."},
      {"CON2", "", "CON2"},
      {"LPT0", "", "LPT0"},
      {"xCON", "", "xCON"},
      {"auxiliary", "", "auxiliary"},
      {std::string(251, 'a'), "jpeg", too_long},
      {std::string(251, 'a'), "png", std::string(251, 'a')},
      {astral_128, "", too_long},
      // 126 UTF-16 units, but 252 bytes and ".png" make 256 bytes: too long for a Linux file name.
      {astral_63, "png", too_long},
      {std::string(127, 'a') + "\xC3\xA9" + std::string(124, 'b'), "",
       std::string(127, 'a') + "\xC3\xA9" + std::string(124, 'b')},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE("typed \"" + one.typed + "\" extension \"" + one.extension + "\"");
    EXPECT_EQ(text_of(fileops::validate_item_name(one.typed, one.extension)), one.expected);
  }
}

TEST(ItemNames, TheBothCopiesSentenceNamesTheCopysFolder) {
  const FileOpError stranded{Kind::Stranded, "reason", "/media/Captures/Trips/shot.png"};
  EXPECT_EQ(fileops::file_op_error_text(stranded),
            "a copy was made in \u201CTrips\u201D, but the original could not be removed and the copy could not be "
            "taken back, so both copies exist now. Glimbra Pro won\u2019t copy it again while both are there; remove "
            "one of them to carry on.");
  EXPECT_EQ(fileops::file_op_error_text(FileOpError{Kind::StrandedCopyPresent, {}, "/shot.png"})
                .rfind("a copy was made in \u201C\u201D, but", 0),
            0u);
}

// Names of everything in a folder, hidden ones included, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string moved_text(const std::variant<fs::path, FileOpError>& moved) {
  if (auto* error = std::get_if<FileOpError>(&moved)) return fileops::file_op_error_text(*error);
  return "moved to " + std::get<fs::path>(moved).filename().string();
}

class Moves : public testing::TempFolderTest {};

// Where a project folder is held after renames, looked for from each path it had: where this program last put it, back
// at the first when a chain of names came back to it; nothing for a path this program did not rename it away from, nor
// once another program moved it from where this program put it, until this program renames it again.
TEST_F(Moves, AProjectFolderIsHeldWhereThisProgramsRenamesPutIt) {
  struct Rename {
    std::string from, to;
    bool by_this_program = true;
  };
  struct Case {
    std::string name;
    std::vector<Rename> renames;
    std::map<std::string, std::optional<std::string>> looks;  // from → where it is held, or nothing
  };
  const std::vector<Case> cases = {
      {"never renamed", {}, {{"Dest", std::nullopt}}},
      {"Dest, Mid", {{"Dest", "Mid"}}, {{"Dest", "Mid"}, {"Mid", "Mid"}, {"Desk", std::nullopt}}},
      {"Dest, Mid, Dest", {{"Dest", "Mid"}, {"Mid", "Dest"}}, {{"Dest", "Dest"}, {"Mid", "Dest"}}},
      {"Dest, Mid, Final, Dest",
       {{"Dest", "Mid"}, {"Mid", "Final"}, {"Final", "Dest"}},
       {{"Dest", "Dest"}, {"Mid", "Dest"}, {"Final", "Dest"}}},
      {"Dest, Mid, then Outside by another program",
       {{"Dest", "Mid"}, {"Mid", "Outside", false}},
       {{"Dest", std::nullopt}, {"Mid", std::nullopt}}},
      // Renamed from a path this program did not give it: its way starts anew there.
      {"Dest, Mid, Outside by another program, then Far",
       {{"Dest", "Mid"}, {"Mid", "Outside", false}, {"Outside", "Far"}},
       {{"Dest", std::nullopt}, {"Mid", std::nullopt}, {"Outside", "Far"}}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& one = cases[c];
    SCOPED_TRACE(one.name);
    // Each case's folder stays until the end, so no later case's folder has its inode.
    const fs::path parent = root / std::to_string(c);
    fs::create_directories(parent / "Dest");
    struct stat status {};
    ASSERT_EQ(::stat((parent / "Dest").c_str(), &status), 0);
    for (const Rename& rename : one.renames) {
      fs::rename(parent / rename.from, parent / rename.to);
      if (rename.by_this_program) {
        fileops::ProjectRenameUnderWay(status.st_dev, status.st_ino, parent / rename.from, parent / rename.to).made();
      }
    }
    for (const auto& [from, held_at] : one.looks) {
      SCOPED_TRACE(from);
      const auto found = fileops::hold_renamed_project_folder(status.st_dev, status.st_ino, parent / from);
      ASSERT_EQ(found.has_value(), held_at.has_value());
      if (!found) continue;
      EXPECT_EQ(found->path, parent / *held_at);
      ASSERT_TRUE(found->held.folder.has_value());
      EXPECT_TRUE(found->held.folder->is_at(parent / *held_at));
    }
  }
}

// Every item below `folder`, by its name as the folder lists it: a file's bytes, "folder" or "link".
std::map<std::string, std::string> items_below(const fs::path& folder) {
  std::map<std::string, std::string> items;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    items[name] = entry.is_symlink() ? "link" : entry.is_directory() ? "folder" : testing::read_file(entry.path());
  }
  return items;
}

TEST_F(Moves, AFreeNameIsFoundByNumberingBeforeTheExtension) {
  struct Case {
    std::string file;
    std::vector<std::string> taken;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"shot.png", {"shot.png", "shot 2.png"}, "moved to shot 3.png"},
      {"notes", {"notes"}, "moved to notes 2"},
      {".hidden", {".hidden"}, "moved to .hidden 2"},
      {"shot.png", {}, "moved to shot.png"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.file);
    const fs::path from = root / "from", to = root / "to";
    fs::remove_all(from);
    fs::remove_all(to);
    fs::create_directories(from);
    fs::create_directories(to);
    testing::write_file(from / one.file, "capture");
    for (const std::string& name : one.taken) testing::write_file(to / name, "other");
    EXPECT_EQ(moved_text(fileops::move_file_into_folder(from / one.file, to)), one.expected);
    EXPECT_TRUE(fs::is_empty(from));
  }
}

TEST_F(Moves, EveryNumberTakenFailsWithTheNameAndMovesNothing) {
  fs::create_directories(root / "to");
  testing::write_file(root / "shot.png", "capture");
  testing::write_file(root / "to" / "shot.png", "");
  for (int n = 2; n <= 9999; ++n) testing::write_file(root / "to" / ("shot " + std::to_string(n) + ".png"), "");
  EXPECT_EQ(moved_text(fileops::move_file_into_folder(root / "shot.png", root / "to")),
            "An item named \u201Cshot.png\u201D already exists in that location.");
  EXPECT_EQ(testing::read_file(root / "shot.png"), "capture");
}

TEST_F(Moves, TheSameFolderIsKnownByItsIdentityNotItsSpelling) {
  fs::create_directories(root / "Trips");
  fs::create_directory_symlink(root / "Trips", root / "trips-link");
  testing::write_file(root / "Trips" / "shot.png", "capture");
  for (const fs::path& folder : {root / "Trips", root / "Trips/", root / "trips-link", root / "." / "Trips"}) {
    SCOPED_TRACE(folder.string());
    auto moved = fileops::move_file_into_folder(root / "Trips" / "shot.png", folder);
    ASSERT_TRUE(std::holds_alternative<fs::path>(moved)) << moved_text(moved);
    EXPECT_EQ(std::get<fs::path>(moved), root / "Trips" / "shot.png");
  }
  // Linux names differ by case: "trips" is another folder, and missing.
  EXPECT_EQ(moved_text(fileops::move_file_into_folder(root / "Trips" / "shot.png", root / "trips")),
            "\u201Ctrips\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.");
}

TEST_F(Moves, AMissingSourceIsReportedBeforeAMissingFolder) {
  EXPECT_EQ(moved_text(fileops::move_file_into_folder(root / "gone.png", root / "nowhere")),
            "\u201Cgone.png\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.");
  testing::write_file(root / "shot.png", "capture");
  EXPECT_EQ(moved_text(fileops::move_file_into_folder(root / "shot.png", root / "nowhere")),
            "\u201Cnowhere\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.");
}

// What a move killed half-way leaves under a hidden name goes when a scan meets it; nothing else does.
TEST_F(Moves, AScanRemovesOnlyTheStaleCopiesOfThisProgram) {
  fs::create_directories(root / "Trips");
  fs::create_directories(root / ".glimbra-copy-fedcba9876543210");
  testing::TempFolder outside;
  testing::write_file(outside / "mine.png", "not the program's");
  struct Entry {
    fs::path path;
    bool stays;
  };
  const std::vector<Entry> entries = {
      {root / ".glimbra-copy-0123456789abcdef", false},
      {root / "Trips" / ".glimbra-copy-00112233445566ff", false},
      {root / ".glimbra-copy-0123", true},
      {root / ".glimbra-copy-0123456789ABCDEF", true},
      {root / ".glimbra-copy-0123456789abcdef0", true},
      {root / ".glimbra-other-0123456789abcdef", true},
      {root / "Trips" / "shot.png", true},
  };
  for (const Entry& entry : entries) testing::write_file(entry.path, "x");
  fs::create_symlink(fs::path(outside.path()) / "mine.png", root / ".glimbra-copy-aaaaaaaaaaaaaaaa");

  auto handle = library::LibraryHandle::start(root.string(), false, [](const library::LibraryEvent&) {});
  ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
  handle->stop();
  ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
  for (const Entry& entry : entries) EXPECT_EQ(fs::exists(entry.path), entry.stays) << entry.path;
  EXPECT_TRUE(fs::is_directory(root / ".glimbra-copy-fedcba9876543210"));
  EXPECT_TRUE(fs::is_symlink(root / ".glimbra-copy-aaaaaaaaaaaaaaaa"));
  EXPECT_EQ(testing::read_file(fs::path(outside.path()) / "mine.png"), "not the program's");
}

// The volumes a rename must never replace on, as the file calls make them, one whose plain rename will not replace
// an item at the new name among them: each renames a file, a folder and a link, and no item at the new name (a
// file, an empty folder, a dangling link, a second link to the file under its name in other case, one another
// process puts there just before the last step that can see it) is ever replaced; the rename's own failures are its
// answer.
TEST_F(Moves, ARenameNeverReplacesOnAnyVolume) {
  const std::vector<testing::VolumeKind> volumes = {
      {"the kernel's no-replace rename", 0, 0},
      {"the flag refused (EINVAL), hard links", EINVAL, 0},
      {"the flag refused (ENOSYS), no hard links (EPERM)", ENOSYS, EPERM},
      {"the flag refused (ENOTSUP), no hard links (ENOTSUP)", ENOTSUP, ENOTSUP},
      {"the flag refused (EINVAL), no link call (ENOSYS)", EINVAL, ENOSYS},
      {"the flag refused (EINVAL), no more links for the file (EMLINK)", EINVAL, EMLINK},
      {"the flag refused, no hard links, no rename onto a name (EEXIST)", EINVAL, EPERM, EEXIST},
      {"the flag refused, no hard links, no rename onto a name (EPERM)", EINVAL, EPERM, EPERM},
  };
  struct Case {
    std::string name;
    std::string from, to;  // below the round's folder, which holds the file "shot.png" and the folder "Trips"
    std::function<void(const fs::path& folder)> before;     // what lies at the new name before the rename
    std::function<void(const fs::path& folder)> meanwhile;  // what another process puts there as it runs
    int error;
    std::map<std::string, std::string> after;  // the round's folder after it
  };
  const auto taker = [](const fs::path& folder) { testing::write_file(folder / "new.png", "another"); };
  const std::map<std::string, std::string> untouched = {
      {"shot.png", "capture"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}};
  const std::vector<Case> cases = {
      {"a file to a free name",
       "shot.png",
       "new.png",
       {},
       {},
       0,
       {{"new.png", "capture"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      {"a folder to a free name",
       "Trips",
       "Sea",
       {},
       {},
       0,
       {{"shot.png", "capture"}, {"Sea", "folder"}, {"Sea/t1.png", "trip"}}},
      {"a file to a taken name",
       "shot.png",
       "new.png",
       taker,
       {},
       EEXIST,
       {{"shot.png", "capture"}, {"new.png", "another"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      {"a file to the name of a dangling link",
       "shot.png",
       "new.png",
       [](const fs::path& folder) { fs::create_symlink(folder / "nowhere", folder / "new.png"); },
       {},
       EEXIST,
       {{"shot.png", "capture"}, {"new.png", "link"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      {"a folder to the name of a file",
       "Trips",
       "new.png",
       taker,
       {},
       EEXIST,
       {{"shot.png", "capture"}, {"new.png", "another"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      {"a file to a name taken meanwhile",
       "shot.png",
       "new.png",
       {},
       taker,
       EEXIST,
       {{"shot.png", "capture"}, {"new.png", "another"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      {"a folder to the name of an empty folder",
       "Trips",
       "Sea",
       [](const fs::path& folder) { fs::create_directory(folder / "Sea"); },
       {},
       EEXIST,
       {{"shot.png", "capture"}, {"Sea", "folder"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      {"a link to a free name",
       "alias",
       "new.png",
       [](const fs::path& folder) { fs::create_symlink("shot.png", folder / "alias"); },
       {},
       0,
       {{"shot.png", "capture"}, {"new.png", "link"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      // On a case-sensitive volume, a second link spelt in other case is a name of its own, and taken.
      {"a file to its name in other case, a second link to it",
       "shot.png",
       "Shot.png",
       [](const fs::path& folder) { fs::create_hard_link(folder / "shot.png", folder / "Shot.png"); },
       {},
       EEXIST,
       {{"shot.png", "capture"}, {"Shot.png", "capture"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      {"a file into a folder that is gone", "shot.png", "gone/new.png", {}, {}, ENOENT, untouched},
  };
  int round = 0;
  for (const testing::VolumeKind& volume : volumes) {
    for (const Case& one : cases) {
      SCOPED_TRACE(volume.name + ": " + one.name);
      const fs::path folder = root / std::to_string(++round);
      fs::create_directories(folder / "Trips");
      testing::write_file(folder / "shot.png", "capture");
      testing::write_file(folder / "Trips" / "t1.png", "trip");
      if (one.before) one.before(folder);
      std::function<void()> meanwhile;
      if (one.meanwhile) meanwhile = [&] { one.meanwhile(folder); };
      std::error_code error;
      {
        const platform::ScopedFileCalls calls(testing::faulty_file_calls(testing::volume_faults(volume, meanwhile)));
        error = platform::rename_without_replacing(folder / one.from, folder / one.to);
      }
      EXPECT_EQ(error.value(), one.error) << error.message();
      EXPECT_EQ(items_below(folder), one.after);
    }
  }
}

// Where links serve the rename and the old name cannot be removed, the new name goes again: the file is left with
// its old name alone, and the removal's failure is the answer.
TEST_F(Moves, ARenameByLinkThatCannotRemoveTheOldNameTakesBackTheNewOne) {
  testing::write_file(root / "shot.png", "capture");
  std::vector<FileFault> faults = testing::volume_faults({"the flag refused, hard links", EINVAL, 0});
  faults.push_back(testing::failing(FileCall::unlink, 1, EBUSY, "shot.png"));
  {
    const platform::ScopedFileCalls calls(testing::faulty_file_calls(faults));
    EXPECT_EQ(platform::rename_without_replacing(root / "shot.png", root / "new.png").value(), EBUSY);
  }
  EXPECT_EQ(testing::read_file(root / "shot.png"), "capture");
  EXPECT_FALSE(fs::exists(root / "new.png"));
  struct stat info {};
  ASSERT_EQ(::stat((root / "shot.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 1u);
}

// What another program does at the new name in the instant before the plain rename, where the volume has neither
// the no-replace rename nor links, and what the rename then answers: one that creates a file there is told the name
// is taken, as anywhere, and the rename goes on; one that puts a file into the empty folder holding the name keeps
// it, and the name is taken. Where the rename fails, the empty item that held the name goes unless it is not
// empty any more: nothing of anyone's is lost either way.
struct HeldNameCase {
  std::string name;
  std::string from, to;  // below the round's folder, which holds the file "shot.png" and the folder "Trips"
  std::function<int(const fs::path& at)> other;  // at the new name: 0, or the errno it failed with
  int other_error;
  int rename_error;  // the plain rename's failure, 0 for the volume's own answer
  int error;
  std::map<std::string, std::string> after;  // the round's folder after it
};

std::vector<HeldNameCase> held_name_cases() {
  const auto create_new = [](const fs::path& at) {
    const int fd = ::open(at.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    const bool written = ::write(fd, "another", 7) == 7;
    ::close(fd);
    return written ? 0 : EIO;
  };
  const auto write_into = [](const fs::path& at) {
    testing::write_file(at, "another");
    return 0;
  };
  const auto put_into = [](const fs::path& at) {
    std::error_code there;
    fs::create_directory(at, there);
    testing::write_file(at / "mine.png", "another");
    return 0;
  };
  const std::map<std::string, std::string> untouched = {
      {"shot.png", "capture"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}};
  std::map<std::string, std::string> written_into = untouched;
  written_into["new.png"] = "another";
  return {
      {"a file; another program creates a file at the name",
       "shot.png",
       "new.png",
       create_new,
       EEXIST,
       0,
       0,
       {{"new.png", "capture"}, {"Trips", "folder"}, {"Trips/t1.png", "trip"}}},
      {"a folder; another program creates a file at the name",
       "Trips",
       "Sea",
       create_new,
       EEXIST,
       0,
       0,
       {{"shot.png", "capture"}, {"Sea", "folder"}, {"Sea/t1.png", "trip"}}},
      {"a folder; another program puts a file into the folder at the name",
       "Trips",
       "Sea",
       put_into,
       0,
       0,
       EEXIST,
       {{"shot.png", "capture"},
        {"Trips", "folder"},
        {"Trips/t1.png", "trip"},
        {"Sea", "folder"},
        {"Sea/mine.png", "another"}}},
      {"a file; the rename fails", "shot.png", "new.png", {}, 0, EIO, EIO, untouched},
      {"a folder; the rename fails", "Trips", "Sea", {}, 0, EIO, EIO, untouched},
      {"a file; another program writes into the file at the name, then the rename fails", "shot.png", "new.png",
       write_into, 0, EIO, EIO, written_into},
  };
}

// Runs each case in a folder of its own below `base`, on the volume that `volume` makes of it.
void expect_held_names(const fs::path& base, const std::vector<FileFault>& volume) {
  int round = 0;
  for (const HeldNameCase& one : held_name_cases()) {
    SCOPED_TRACE(one.name);
    const fs::path folder = base / std::to_string(++round);
    fs::create_directories(folder / "Trips");
    testing::write_file(folder / "shot.png", "capture");
    testing::write_file(folder / "Trips" / "t1.png", "trip");
    int other_error = -1;
    std::vector<FileFault> faults = volume;
    faults.insert(faults.begin(), FileFault{FileCall::rename,
                                            1,
                                            one.rename_error,
                                            false,
                                            false,
                                            (folder / one.to).string(),
                                            [&] {
                                              if (one.other) other_error = one.other(folder / one.to);
                                            },
                                            {}});
    std::error_code error;
    {
      const platform::ScopedFileCalls calls(testing::faulty_file_calls(faults));
      error = platform::rename_without_replacing(folder / one.from, folder / one.to);
    }
    if (one.other) EXPECT_EQ(other_error, one.other_error) << "the other program's answer";
    EXPECT_EQ(error.value(), one.error) << error.message();
    EXPECT_EQ(items_below(folder), one.after);
  }
}

TEST_F(Moves, TheNameIsHeldForThePlainRename) {
  expect_held_names(root, testing::volume_faults({"the flag refused, no hard links", EINVAL, EPERM}));
}

// An exFAT volume through FUSE, as a memory card or a USB stick is mounted: case-insensitive, without the
// no-replace rename and without hard links.
class ExfatVolume : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    volume = root / "volume";
    fs::create_directory(volume);
    const std::string refused = mounts.exfat(root / "exfat.img", volume);
    if (!refused.empty()) GTEST_SKIP() << "no exFAT volume through FUSE here: " << refused;
  }
  void TearDown() override {
    mounts.unmount(volume);
    TempFolderTest::TearDown();
  }

  testing::ScopedMounts mounts;
  fs::path volume;
};

TEST_F(ExfatVolume, TheNameIsHeldForThePlainRename) { expect_held_names(volume, {}); }

// A new name that differs from the old only in letter case is the item's own on a case-insensitive volume: the file
// or folder takes it, spelt as asked. Another item's name in other case is still taken.
TEST_F(ExfatVolume, ANameInOtherCaseIsTheItemsOwn) {
  struct Case {
    std::string name;
    std::string from, to;  // below the round's folder, which holds "b.png", "c.png", "Proj1/p.png" and "Proj2"
    int error;
    std::map<std::string, std::string> after;
  };
  const std::map<std::string, std::string> untouched = {
      {"b.png", "b"}, {"c.png", "c"}, {"Proj1", "folder"}, {"Proj1/p.png", "p"}, {"Proj2", "folder"}};
  const std::vector<Case> cases = {
      {"a file",
       "b.png",
       "B.png",
       0,
       {{"B.png", "b"}, {"c.png", "c"}, {"Proj1", "folder"}, {"Proj1/p.png", "p"}, {"Proj2", "folder"}}},
      {"a folder",
       "Proj1",
       "proj1",
       0,
       {{"b.png", "b"}, {"c.png", "c"}, {"proj1", "folder"}, {"proj1/p.png", "p"}, {"Proj2", "folder"}}},
      {"a file to another file's name in other case", "b.png", "C.png", EEXIST, untouched},
      {"a folder to another folder's name in other case", "Proj1", "PROJ2", EEXIST, untouched},
  };
  int round = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const fs::path folder = volume / std::to_string(++round);
    fs::create_directories(folder / "Proj1");
    fs::create_directories(folder / "Proj2");
    testing::write_file(folder / "b.png", "b");
    testing::write_file(folder / "c.png", "c");
    testing::write_file(folder / "Proj1" / "p.png", "p");
    const std::error_code error = platform::rename_without_replacing(folder / one.from, folder / one.to);
    EXPECT_EQ(error.value(), one.error) << error.message();
    EXPECT_EQ(items_below(folder), one.after);
  }
}

// A volume that counts two spellings as one name, as the file calls make it (the new spelling and then the old one
// refused as taken), and another program taking the name in the instant the item lies under its free hidden name:
// the item can have neither spelling back, and takes the first free numbered name beside it rather than stay out of
// sight. The rename says the name is taken.
TEST_F(Moves, AnItemThatLosesItsNameInOtherCaseMidwayStaysInSight) {
  struct Case {
    std::string name;
    std::string from, to;
    std::function<void(const fs::path& at)> take;  // what the other program puts at the new name
    std::map<std::string, std::string> after;
  };
  const std::vector<Case> cases = {
      {"a file",
       "b.png",
       "B.png",
       [](const fs::path& at) { testing::write_file(at, "another"); },
       {{"B.png", "another"}, {"b 2.png", "b"}, {"Proj1", "folder"}, {"Proj1/p.png", "p"}}},
      {"a folder",
       "Proj1",
       "proj1",
       [](const fs::path& at) {
         fs::create_directory(at);
         testing::write_file(at / "mine.png", "another");
       },
       {{"b.png", "b"},
        {"proj1", "folder"},
        {"proj1/mine.png", "another"},
        {"Proj1 2", "folder"},
        {"Proj1 2/p.png", "p"}}},
  };
  int round = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const fs::path folder = root / ("midway" + std::to_string(++round));
    fs::create_directories(folder / "Proj1");
    testing::write_file(folder / "b.png", "b");
    testing::write_file(folder / "Proj1" / "p.png", "p");
    const std::string aside = ".glimbra-renaming-";
    std::error_code error;
    {
      const platform::ScopedFileCalls calls(testing::faulty_file_calls({
          // The new spelling is the item's own name on this volume.
          testing::failing(FileCall::rename_no_replace, 1, EEXIST, "\n" + (folder / one.to).string()),
          // The item's step from its hidden name to the new spelling, which another program takes just before.
          testing::acting(FileCall::rename_no_replace, 2, aside, [&] { one.take(folder / one.to); }),
          // Its way back to the old spelling, which the volume counts as the name just taken.
          testing::failing(FileCall::rename_no_replace, 3, EEXIST, aside),
      }));
      error = platform::rename_without_replacing(folder / one.from, folder / one.to);
    }
    EXPECT_EQ(error, std::errc::file_exists) << error.message();
    EXPECT_EQ(items_below(folder), one.after);
  }
}

// A source folder on /dev/shm (tmpfs) and a target on the disk under /tmp: every move between them is a real
// move across volumes.
class CrossVolume : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    memory = memory_folder.path();
    target = root / "Trips";
    fs::create_directories(target);
    struct stat a {
    }, b{};
    ASSERT_EQ(::stat(memory.c_str(), &a), 0);
    ASSERT_EQ(::stat(target.c_str(), &b), 0);
    ASSERT_NE(a.st_dev, b.st_dev) << "/dev/shm and /tmp must be two volumes";
  }
  testing::TempFolder memory_folder{testing::kMemoryVolume};
  fs::path memory;
  fs::path target;
  // The sources here are written just before they move; the tests of writers at work say how long a source without
  // a lease must have stood still.
  fileops::ScopedQuietPeriod quiet{std::chrono::milliseconds(0)};
};

// A capture of `size` bytes that no two offsets share a byte pattern in, so a copy that is short or shifted
// never compares equal.
std::string capture_bytes(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

// The file calls of the system, with the bytes written into hidden copies counted.
platform::FileCalls counting_copy_writes(const std::shared_ptr<std::atomic<std::size_t>>& written) {
  auto copies = std::make_shared<std::pair<std::mutex, std::set<int>>>();
  platform::FileCalls calls = platform::system_file_calls();
  calls.open = [copies](const char* path, int flags, mode_t mode) {
    const int fd = platform::system_file_calls().open(path, flags, mode);
    std::lock_guard lock(copies->first);
    if (fd >= 0 && std::string(path).find(".glimbra-copy-") != std::string::npos) {
      copies->second.insert(fd);
    } else {
      copies->second.erase(fd);
    }
    return fd;
  };
  calls.write = [copies, written](int fd, const void* buffer, size_t size) {
    const ssize_t put = platform::system_file_calls().write(fd, buffer, size);
    std::lock_guard lock(copies->first);
    if (put > 0 && copies->second.contains(fd)) *written += static_cast<std::size_t>(put);
    return put;
  };
  return calls;
}

TEST_F(CrossVolume, TheFaultTable) {
  const std::string bytes = capture_bytes(3 << 20);  // three copy chunks
  const std::string kCopy = ".glimbra-copy-";
  const std::string in_use =
      "Glimbra Pro could not remove the original (it is open in another app), so it was left "
      "where it was and nothing was moved";
  const std::string both =
      "a copy was made in \u201CTrips\u201D, but the original could not be removed and the copy "
      "could not be taken back, so both copies exist now. Glimbra Pro won\u2019t copy it again "
      "while both are there; remove one of them to carry on.";
  struct Case {
    std::string name;
    std::function<std::vector<FileFault>(const fs::path& source)> faults;
    std::string reply;
    std::vector<std::string> source_folder;
    std::vector<std::string> target_folder;
    bool stranded;
    std::vector<std::string> taken = {};
  };
  std::vector<std::string> ten_taken = {"shot.png"};
  for (int n = 2; n <= 10; ++n) ten_taken.push_back("shot " + std::to_string(n) + ".png");
  std::vector<std::string> ten_taken_and_moved = ten_taken;
  ten_taken_and_moved.push_back("shot 11.png");
  std::sort(ten_taken_and_moved.begin(), ten_taken_and_moved.end());
  const std::vector<Case> cases = {
      {"no fault",
       [](const fs::path&) { return std::vector<FileFault>{}; },
       "moved to shot.png",
       {},
       {"shot.png"},
       false},
      {"disk full in the middle of the copy",
       [&](const fs::path&) { return std::vector<FileFault>{testing::failing(FileCall::write, 2, ENOSPC, kCopy)}; },
       "\u201Cshot.png\u201D could not be moved: it could not be copied to the other drive (No space left on device)",
       {"shot.png"},
       {},
       false},
      {"the copy cannot be synced",
       [&](const fs::path&) { return std::vector<FileFault>{testing::failing(FileCall::fsync, 1, EIO, kCopy)}; },
       "\u201Cshot.png\u201D could not be moved: it could not be copied to the other drive (Input/output error)",
       {"shot.png"},
       {},
       false},
      {"the copy comes out short",
       [&](const fs::path&) { return std::vector<FileFault>{testing::pretending(FileCall::write, 3, kCopy)}; },
       "\u201Cshot.png\u201D could not be moved: Glimbra Pro could not remove the original (the copy on the other "
       "drive was incomplete), so it was left where it was and nothing was moved",
       {"shot.png"},
       {},
       false},
      {"the source cannot be removed",
       [&](const fs::path& source) {
         return std::vector<FileFault>{testing::failing(FileCall::unlink, 1, EBUSY, source.string())};
       },
       "\u201Cshot.png\u201D could not be moved: " + in_use,
       {"shot.png"},
       {},
       false},
      {"the source stays although its removal reported success",
       [&](const fs::path& source) {
         return std::vector<FileFault>{testing::pretending(FileCall::unlink, 1, source.string())};
       },
       "\u201Cshot.png\u201D could not be moved: Glimbra Pro could not remove the original (the system left it where "
       "it was), so it was left where it was and nothing was moved",
       {"shot.png"},
       {},
       false},
      {"neither the source nor the copy can be removed",
       [&](const fs::path& source) {
         return std::vector<FileFault>{testing::failing(FileCall::unlink, 1, EBUSY, source.string()),
                                       testing::failing(FileCall::unlink, 1, EACCES, "Trips/shot.png")};
       },
       "\u201Cshot.png\u201D could not be moved: " + both,
       {"shot.png"},
       {"shot.png"},
       true},
      {"the source's removal fails but it is gone",
       [&](const fs::path& source) {
         return std::vector<FileFault>{testing::failing_after(FileCall::unlink, 1, EIO, source.string())};
       },
       "moved to shot.png",
       {},
       {"shot.png"},
       false},
      {"the source vanishes while the copy is taken back",
       [&](const fs::path& source) {
         FileFault busy = testing::failing(FileCall::unlink, 1, EBUSY, source.string());
         busy.action = [source] { ::unlink(source.c_str()); };
         return std::vector<FileFault>{busy};
       },
       "moved to shot.png",
       {},
       {"shot.png"},
       false},
      {"the name is taken while the copy is made",
       [&](const fs::path&) {
         return std::vector<FileFault>{testing::failing(FileCall::rename_no_replace, 1, EEXIST, kCopy)};
       },
       "moved to shot 2.png",
       {},
       {"shot 2.png"},
       false},
      {"ten names taken in the target folder",
       [&](const fs::path&) { return std::vector<FileFault>{}; },
       "moved to shot 11.png",
       {},
       ten_taken_and_moved,
       false,
       ten_taken},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(target);
    fs::create_directories(target);
    for (const std::string& name : one.taken) testing::write_file(target / name, bytes);
    const fs::path source = memory / "shot.png";
    testing::write_file(source, bytes);

    auto written = std::make_shared<std::atomic<std::size_t>>(0);
    const platform::ScopedFileCalls faults(
        testing::faulty_file_calls(one.faults(source), counting_copy_writes(written)));
    MetadataStoreHandle metadata = open_metadata_store(root / "store" / "library-metadata.json");
    CollectionsStore collections(root / "store" / "collections.json");
    const index::Capture capture = testing::listed_capture("pshot", source);
    const fileops::CaptureMoveOutcome outcome =
        fileops::move_capture_to_folder(*metadata.store, collections, root.string(), capture, target);

    std::string reply;
    if (outcome.moved && !outcome.error) reply = "moved to " + outcome.moved->path.filename().string();
    if (outcome.error)
      reply = "\u201Cshot.png\u201D could not be moved: " + fileops::file_op_error_text(*outcome.error);
    EXPECT_EQ(reply, one.reply);
    EXPECT_EQ(names_in(memory), one.source_folder);
    EXPECT_EQ(names_in(target), one.target_folder);
    for (const std::string& name : one.target_folder) EXPECT_EQ(testing::read_file(target / name), bytes) << name;
    for (const std::string& name : one.source_folder) EXPECT_EQ(testing::read_file(memory / name), bytes) << name;
    const std::string stranded = metadata_get(*metadata.store, "pshot").strandedCopy;
    EXPECT_EQ(stranded, one.stranded ? (target / "shot.png").string() : "");
    // One copy at most, however many names are taken or turn out taken.
    EXPECT_LE(written->load(), bytes.size());
    release_metadata_saver(metadata);
    fs::remove_all(memory);
    fs::create_directories(memory);
  }
}

// A process that writes a capture in two halves and keeps the file open for writing between them, as a screenshot
// tool that is still saving does, until finish() lets it write the rest.
class PausedWriter {
 public:
  PausedWriter(const fs::path& path, const std::string& bytes) {
    int ready[2], go[2];
    EXPECT_EQ(::pipe(ready), 0);
    EXPECT_EQ(::pipe(go), 0);
    const char* data = bytes.data();
    const std::size_t half = bytes.size() / 2, size = bytes.size();
    child_ = ::fork();
    if (child_ == 0) {
      // Only system calls from here: the test process has other threads.
      const auto write_all = [](int fd, const char* from, std::size_t count) {
        while (count > 0) {
          const ssize_t put = ::write(fd, from, count);
          if (put <= 0) return false;
          from += put;
          count -= static_cast<std::size_t>(put);
        }
        return true;
      };
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      bool ok = fd >= 0 && write_all(fd, data, half);
      (void)!::write(ready[1], "x", 1);
      char got = 0;
      ok = ok && ::read(go[0], &got, 1) == 1 && write_all(fd, data + half, size - half) && ::close(fd) == 0;
      ::_exit(ok ? 0 : 1);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char got = 0;
    EXPECT_EQ(::read(ready[0], &got, 1), 1) << "the writer never began";
    ::close(ready[0]);
  }
  PausedWriter(const PausedWriter&) = delete;
  PausedWriter& operator=(const PausedWriter&) = delete;
  ~PausedWriter() { finish(); }

  // Lets the writer write the rest and close the file, and waits for it: true when it wrote everything.
  bool finish() {
    if (go_ < 0) return true;
    (void)!::write(go_, "x", 1);
    ::close(go_);
    go_ = -1;
    int status = 0;
    return ::waitpid(child_, &status, 0) == child_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t child_ = -1;
  int go_ = -1;
};

// A source that another process is writing is never copied only to lose its name under the writer: the copy
// goes, the source stays, and the move says it is open in another app; once the writer is done, the next move
// takes the whole file. Where the file system grants read leases the lease tells of the writer, before the copy,
// during it and until the source goes; elsewhere only what the writer changed during the copy tells.
TEST_F(CrossVolume, ASourceBeingWrittenStaysAndTheCopyGoes) {
  const std::string bytes = capture_bytes(3 << 20);
  const fs::path source = memory / "shot.png";
  // Nothing was copied or removed, so the move says what a move on one volume says of a file still being written.
  const std::string in_use = "it is open in another app";
  // A writer opening the file while the move holds its lease is held off; not waiting, it is refused at once.
  const auto open_to_write = [source] {
    const int fd = ::open(source.c_str(), O_WRONLY | O_NONBLOCK);
    const int error = errno;
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(error, EWOULDBLOCK);
    if (fd >= 0) ::close(fd);
  };
  const auto append = [source] {
    const int fd = ::open(source.c_str(), O_WRONLY | O_APPEND);
    EXPECT_EQ(::write(fd, "more", 4), 4);
    ::close(fd);
  };
  const FileFault no_lease = testing::failing(FileCall::read_lease, 0, EINVAL);
  struct Case {
    std::string name;
    std::vector<FileFault> faults;
    bool writer_keeps_it_open;
  };
  const std::vector<Case> cases = {
      {"a writer keeps it open, pausing between writes", {}, true},
      {"a writer opens it during the copy",
       {testing::acting(FileCall::write, 2, ".glimbra-copy-", open_to_write)},
       false},
      {"a writer opens it once the copy has its name",
       {testing::acting(FileCall::rename_no_replace, 1, ".glimbra-copy-", open_to_write)},
       false},
      {"no lease on this file system, and the source grows during the copy",
       {no_lease, testing::acting(FileCall::write, 2, ".glimbra-copy-", append)},
       false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(target);
    fs::create_directories(target);
    fs::remove(source);
    std::optional<PausedWriter> writer;
    if (one.writer_keeps_it_open) {
      writer.emplace(source, bytes);
    } else {
      testing::write_file(source, bytes);
    }
    {
      const platform::ScopedFileCalls faults(testing::faulty_file_calls(one.faults));
      EXPECT_EQ(moved_text(fileops::move_file_into_folder(source, target)), in_use);
    }
    EXPECT_EQ(names_in(memory), std::vector<std::string>{"shot.png"});
    EXPECT_TRUE(fs::is_empty(target));

    if (writer) {
      ASSERT_TRUE(writer->finish());
    }
    const std::string whole = testing::read_file(source);
    EXPECT_EQ(moved_text(fileops::move_file_into_folder(source, target)), "moved to shot.png");
    EXPECT_EQ(testing::read_file(target / "shot.png"), whole);
    if (writer) {
      EXPECT_EQ(whole, bytes);
    }
  }
}

// The lease is checked between the copy's chunks: a writer that opens the file during the copy stops it at the next
// chunk, so the writer is let go at once rather than held until the whole file is copied.
TEST_F(CrossVolume, AWriterArrivingDuringTheCopyStopsItAtTheNextChunk) {
  const std::string bytes = capture_bytes(3 << 20);  // three copy chunks
  const fs::path source = memory / "shot.png";
  testing::write_file(source, bytes);
  bool refused = false;
  const auto open_to_write = [&] {
    const int fd = ::open(source.c_str(), O_WRONLY | O_NONBLOCK);
    refused = fd < 0 && errno == EWOULDBLOCK;
    if (fd >= 0) ::close(fd);
  };
  auto written = std::make_shared<std::atomic<std::size_t>>(0);
  {
    const platform::ScopedFileCalls calls(testing::faulty_file_calls(
        {testing::acting(FileCall::write, 1, ".glimbra-copy-", open_to_write)}, counting_copy_writes(written)));
    EXPECT_EQ(moved_text(fileops::move_file_into_folder(source, target)), "it is open in another app");
  }
  EXPECT_TRUE(refused) << "the writer came while the lease was held";
  EXPECT_LT(written->load(), bytes.size()) << "the copy went on after the writer came";
  EXPECT_EQ(names_in(memory), std::vector<std::string>{"shot.png"});
  EXPECT_TRUE(fs::is_empty(target));
  const int writer = ::open(source.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(writer, 0) << "the lease was let go";
  if (writer >= 0) ::close(writer);
}

// Where no read lease can be had, only the file tells of a writer that keeps it open and pauses between its writes:
// the copy waits until the source has stood still for the quiet period, so the whole file moves, and a source that
// never stands still stays where it is. The writer writes on each time the copy waits for a change.
TEST_F(CrossVolume, WithoutALeaseTheCopyWaitsForTheSourceToStandStill) {
  const fileops::ScopedQuietPeriod period(std::chrono::milliseconds(50));
  const std::string bytes = capture_bytes(256 << 10);
  const fs::path source = memory / "shot.png";
  struct Case {
    std::string name;
    std::size_t pieces;
    bool never_stops;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"a writer that pauses four times, then closes the file", 5, false, "moved to shot.png"},
      {"a writer that never stops", bytes.size(), true, "it is open in another app"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(target);
    fs::create_directories(target);
    fs::remove(source);
    testing::PieceWriter writer(source, bytes, one.pieces, testing::PieceWriter::Kind::keeps_it_open);
    ASSERT_TRUE(writer.write_next());
    int waits = 0;
    platform::FileCalls calls = testing::faulty_file_calls({testing::failing(FileCall::read_lease, 0, EACCES)});
    calls.await_change = [&, system = calls.await_change](int fd, int timeout_ms) {
      ++waits;
      // A writer that never stops writes once the copy has waited for a while, so the copy sees it change each
      // time it looks; the other writes at once until it is done.
      if (one.never_stops) system(fd, timeout_ms / 2);
      if (writer.done()) {
        system(fd, timeout_ms);
      } else {
        EXPECT_TRUE(writer.write_next());
      }
    };
    {
      const platform::ScopedFileCalls faults(calls);
      EXPECT_EQ(moved_text(fileops::move_file_into_folder(source, target)), one.reply);
    }
    EXPECT_GE(waits, 5);
    if (one.never_stops) {
      EXPECT_EQ(names_in(memory), std::vector<std::string>{"shot.png"});
      EXPECT_TRUE(fs::is_empty(target));
    } else {
      while (!writer.done()) ASSERT_TRUE(writer.write_next());
      EXPECT_TRUE(fs::is_empty(memory));
      const std::string moved = testing::read_file(target / "shot.png");
      EXPECT_EQ(moved.size(), bytes.size());
      EXPECT_TRUE(moved == bytes);
    }
  }
}

// The wait of a copy without a lease ends when a writer writes to the file, even after the file was renamed, rather
// than when its time runs out.
TEST_F(CrossVolume, AWriteEndsTheWaitForAChange) {
  const fs::path source = memory / "shot.png";
  testing::write_file(source, "capture");
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  fs::rename(source, memory / "renamed.png");
  std::atomic<bool> ended{false};
  std::thread waiting([&] {
    platform::await_file_change(fd, static_cast<int>(std::chrono::milliseconds(2 * testing::kPatience).count()));
    ended = true;
  });
  // The watch may not be in place before the first writes, so the writer goes on until the wait ends.
  const bool woke = testing::wait_until([&] {
    testing::write_file(memory / "renamed.png", "capture, more");
    return ended.load();
  });
  EXPECT_TRUE(woke);
  waiting.join();
  ::close(fd);
}

// A capture the scan saw stand still long before its move is copied at once without a lease; one written since the
// scan saw it waits for the quiet period first.
TEST_F(CrossVolume, ACaptureTheScanSawStandStillIsCopiedWithoutWaiting) {
  const fileops::ScopedQuietPeriod period(std::chrono::milliseconds(50));
  const fs::path source = memory / "shot.png";
  struct Case {
    std::string name;
    bool written_since;
    bool waits;
  };
  const std::vector<Case> cases = {
      {"unchanged since the scan", false, false},
      {"written since the scan", true, true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(target);
    fs::create_directories(target);
    testing::write_file(source, "capture");
    struct stat seen {};
    ASSERT_EQ(::stat(source.c_str(), &seen), 0);
    index::Capture capture = testing::listed_capture("pshot", source);
    capture.changed_ns = int64_t{seen.st_ctim.tv_sec} * 1'000'000'000 + seen.st_ctim.tv_nsec;
    capture.listed_since_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  (std::chrono::steady_clock::now() - std::chrono::hours(1)).time_since_epoch())
                                  .count();
    if (one.written_since) testing::write_file(source, "capture more");
    int waits = 0;
    platform::FileCalls calls = testing::faulty_file_calls({testing::failing(FileCall::read_lease, 0, EACCES)});
    calls.await_change = [&, system = calls.await_change](int fd, int timeout_ms) {
      ++waits;
      system(fd, timeout_ms);
    };
    MetadataStoreHandle metadata = open_metadata_store(root / "store" / "library-metadata.json");
    CollectionsStore collections(root / "store" / "collections.json");
    {
      const platform::ScopedFileCalls faults(calls);
      const fileops::CaptureMoveOutcome outcome =
          fileops::move_capture_to_folder(*metadata.store, collections, root.string(), capture, target);
      EXPECT_TRUE(outcome.moved && !outcome.error);
    }
    EXPECT_EQ(waits > 0, one.waits);
    EXPECT_EQ(testing::read_file(target / "shot.png"), one.written_since ? "capture more" : "capture");
    release_metadata_saver(metadata);
  }
}

TEST_F(CrossVolume, AMoveKeepsTheModificationTimeAndDownloadAddress) {
  const fs::path source = memory / "shot.png";
  testing::write_file(source, "capture");
  const struct timespec times[2] = {{1'600'000'000, 0}, {1'600'000'000, 123'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
  const bool attributes = ::setxattr(source.c_str(), "user.xdg.origin.url", "https://example.com/a", 21, 0) == 0;
  auto moved = fileops::move_file_into_folder(source, target);
  ASSERT_EQ(moved_text(moved), "moved to shot.png");
  struct stat info {};
  ASSERT_EQ(::stat((target / "shot.png").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1'600'000'000);
  EXPECT_EQ(info.st_mtim.tv_nsec, 123'000'000);
  if (attributes) {
    char value[64] = {};
    EXPECT_EQ(::getxattr((target / "shot.png").c_str(), "user.xdg.origin.url", value, sizeof value), 21);
    EXPECT_EQ(std::string(value), "https://example.com/a");
  }
}

// Runs `work` in a child process that stops for good at the fault, then kills it; the calls meet `volume` first (the
// faults that make a volume of another kind).
void kill_child_at(FileFault stop, const std::function<void()>& work, const std::vector<FileFault>& volume = {}) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    stop.action = [fd = ready[1]] {
      (void)!::write(fd, "x", 1);
      for (;;) ::pause();
    };
    std::vector<FileFault> faults = {stop};
    faults.insert(faults.end(), volume.begin(), volume.end());
    const platform::ScopedFileCalls calls(testing::faulty_file_calls(faults));
    work();
    ::_exit(0);
  }
  ::close(ready[1]);
  char got = 0;
  const ssize_t n = ::read(ready[0], &got, 1);
  ::close(ready[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(n, 1) << "the child never reached the point where it is killed";
  EXPECT_TRUE(WIFSIGNALED(status));
}

void kill_move_at(const fs::path& source, const fs::path& target, FileFault stop) {
  kill_child_at(std::move(stop), [&] { fileops::move_file_into_folder(source, target); });
}

// The program's stores and move journal in one folder, as a process opens them at its start.
struct Stores {
  explicit Stores(const fs::path& folder)
      : journal_path(folder / "move-journal.json"),
        metadata(open_metadata_store(folder / "library-metadata.json")),
        collections(folder / "collections.json") {}
  ~Stores() {
    fileops::install_move_journal(nullptr);
    release_metadata_saver(metadata);
  }
  // What a start does before any command: the moves and renames a crash cut short are finished, then the journal
  // is in force for this process's moves, holding what could not be finished yet.
  fileops::JournalRecovery start(const fileops::RulesHooks& rules = {}) {
    auto recovery = fileops::recover_moves(journal_path, *metadata.store, collections, rules);
    fileops::install_move_journal(std::make_shared<fileops::MoveJournal>(journal_path, recovery.left));
    return recovery;
  }
  fs::path journal_path;
  MetadataStoreHandle metadata;
  CollectionsStore collections;
};

// What a user gave each capture: the favourite mark, a tag, a note and a collection, on disk.
void give_records(const fs::path& store, const std::vector<std::string>& ids) {
  {
    Stores stores(store);
    for (const std::string& id : ids) {
      update_capture_metadata(*stores.metadata.store, id, [&](CaptureMetadata& record) {
        record.isFavorite = true;
        record.tags = {"trip"};
        record.notes = "note of " + id;
      });
    }
  }
  Collection picks{"c1", "Picks", "star", "blue", 0, {}};
  for (const std::string& id : ids) picks.members.push_back({id, 1});
  ASSERT_FALSE(write_collections_store(store / "collections.json", {picks}));
}

// Whether the stores hold the records give_records gave `given_as` under `id`.
void expect_records(Stores& stores, const std::string& id, const std::string& given_as) {
  const CaptureMetadata record = metadata_get(*stores.metadata.store, id);
  EXPECT_TRUE(record.isFavorite) << id;
  EXPECT_EQ(record.tags, std::vector<std::string>{"trip"}) << id;
  EXPECT_EQ(record.notes, "note of " + given_as) << id;
  ASSERT_TRUE(ensure_collections_loaded(stores.collections) == std::nullopt);
  const auto list = collections_snapshot(stores.collections);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_TRUE(std::any_of(list[0].members.begin(), list[0].members.end(), [&](const Member& member) {
    return member.captureId == id;
  })) << id;
}

std::vector<std::string> hidden_copies_in(const fs::path& folder) {
  std::vector<std::string> copies;
  for (const std::string& name : names_in(folder)) {
    if (name.rfind(".glimbra-copy-", 0) == 0) copies.push_back(name);
  }
  return copies;
}

// No stores yet, and the folders empty.
void start_afresh(const fs::path& store, const std::vector<fs::path>& folders) {
  fs::remove_all(store);
  for (const fs::path& folder : folders) {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
}

// A process killed at each step of a move across volumes, then a start: the capture in exactly one place, its
// records with it, no hidden copy left.
TEST_F(CrossVolume, AKillAtEachStepThenAStartLeavesTheCaptureInOnePlaceWithItsRecords) {
  const std::string bytes = capture_bytes(3 << 20);
  struct Case {
    std::string name;
    FileFault stop;
    bool moved;
  };
  const std::vector<Case> cases = {
      {"in the middle of the copy", testing::acting(FileCall::write, 2, ".glimbra-copy-", {}), false},
      {"after the copy", testing::acting(FileCall::rename_no_replace, 1, ".glimbra-copy-", {}), false},
      {"after the final rename", testing::acting(FileCall::unlink, 1, "/dev/shm", {}), true},
      {"after the source removal", testing::acting(FileCall::open, 1, "collections.json.tmp", {}), true},
  };
  const fs::path store = root / "store";
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(target);
    fs::remove_all(store);
    fs::create_directories(target);
    const fs::path source = memory / "shot.png";
    testing::write_file(source, bytes);
    give_records(store, {"pshot"});
    const index::Capture capture = testing::listed_capture("pshot", source);

    kill_child_at(one.stop, [&] {
      Stores stores(store);
      stores.start();
      fileops::move_capture_to_folder(*stores.metadata.store, stores.collections, root.string(), capture, target);
    });

    Stores stores(store);
    const fileops::JournalRecovery recovery = stores.start();
    EXPECT_EQ(recovery.problem, std::nullopt);
    EXPECT_FALSE(fs::exists(stores.journal_path));
    EXPECT_EQ(fs::exists(source), !one.moved);
    EXPECT_EQ(fs::exists(target / "shot.png"), one.moved);
    EXPECT_EQ(testing::read_file(one.moved ? target / "shot.png" : source), bytes);
    EXPECT_EQ(hidden_copies_in(target), std::vector<std::string>{});
    const std::string id = one.moved ? fileops::capture_id_for_path(root.string(), target / "shot.png") : "pshot";
    expect_records(stores, id, "pshot");
    fs::remove_all(memory);
    fs::create_directories(memory);
  }
}

// A move, a capture's rename, a project's rename and a trip to the Trash on a volume without the no-replace rename and
// without links, each in a process killed once an empty item of its own holds the new name: the next start removes
// that item (and its record in the Trash), and the capture and the project are where they were, whole.
TEST_F(CrossVolume, AKillWhileAStepHoldsItsNameLeavesNoEmptyItemAfterAStart) {
  const testing::ScopedEnv data_home("XDG_DATA_HOME", (root / "data").string());
  const fs::path glimbra = root / "Glimbra", trips = glimbra / "Trips", trash = root / "data" / "Trash";
  const fs::path store = root / "store", capture_path = glimbra / "a.png";
  struct Case {
    std::string name;
    fs::path held;
    std::function<void(const index::Capture& capture)> step;  // in a process started over the stores
  };
  const auto renamed = [&](const fs::path& from, const fs::path& to, bool folder) {
    const auto item = platform::item_identity(from, false);
    ASSERT_TRUE(item);
    fileops::rename_with_journal(fileops::JournalledRename{from.string(),
                                                           to.string(),
                                                           item->device,
                                                           item->inode,
                                                           folder,
                                                           glimbra.string(),
                                                           {},
                                                           folder ? "pproject" : "",
                                                           folder ? "Trips" : ""},
                                 from, to);
  };
  const std::vector<Case> cases = {
      {"a move into a project", trips / "a.png",
       [&](const index::Capture& capture) {
         Stores stores(store);
         stores.start();
         fileops::move_capture_to_folder(*stores.metadata.store, stores.collections, glimbra.string(), capture, trips);
       }},
      {"a capture's rename", glimbra / "Beach.png",
       [&](const index::Capture&) {
         Stores stores(store);
         stores.start();
         renamed(capture_path, glimbra / "Beach.png", false);
       }},
      {"a project's rename", glimbra / "Sea",
       [&](const index::Capture&) {
         Stores stores(store);
         stores.start();
         renamed(trips, glimbra / "Sea", true);
       }},
      {"a trip to the Trash", trash / "files" / "a.png",
       [&](const index::Capture& capture) {
         Stores stores(store);
         stores.start();
         const auto entry = fileops::JournalEntry::begin({fileops::JournalledTrash{capture_path.string(), false, 0}});
         ASSERT_TRUE(std::holds_alternative<fileops::JournalEntry>(entry));
         fileops::recycle_capture(glimbra.string(), capture);
       }},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    start_afresh(store, {glimbra, trips, trash});
    testing::write_file(capture_path, "capture");
    testing::write_file(trips / "t1.png", "trip");
    const index::Capture capture = testing::listed_capture("pa", capture_path);
    FileFault stop = testing::acting(FileCall::rename, 1, "", {});
    stop.when = testing::naming(one.held);
    kill_child_at(
        stop, [&] { one.step(capture); }, testing::volume_faults({"the flag refused, no hard links", EINVAL, EPERM}));
    ASSERT_TRUE(fs::exists(one.held)) << "the step never held its name";

    Stores stores(store);
    EXPECT_EQ(stores.start().problem, std::nullopt);
    EXPECT_FALSE(fs::exists(stores.journal_path));
    EXPECT_FALSE(fs::exists(fs::symlink_status(one.held)));
    EXPECT_EQ(testing::read_file(capture_path), "capture");
    EXPECT_EQ(testing::read_file(trips / "t1.png"), "trip");
    EXPECT_FALSE(fs::exists(trash / "info" / "a.png.trashinfo"));
  }
}

// What a start takes for the empty item with which a journalled step held its new name: an empty item of the step's
// kind, made since the entry was written, at a name the step takes, while the item meant to take it stayed where it
// was. Anything else there stays: another program's item from before, an item of the other kind, a name whose
// entry comes from a journal that did not keep the time, a move's two such items (neither is known to be its own),
// and an item at the new name of a capture that is gone from its old one.
TEST_F(CrossVolume, AStartTakesOnlyTheStepsOwnEmptyItemForAHeldName) {
  const fs::path glimbra = root / "Glimbra", trips = glimbra / "Trips", store = root / "store";
  const auto made_before = [](const fs::path& at) {
    const timespec an_hour_ago{::time(nullptr) - 3600, 0};
    const timespec times[2] = {an_hour_ago, an_hour_ago};
    ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0);
  };
  struct Case {
    std::string name;
    bool move;                                 // a move of a.png into Trips, else a rename of a.png to Beach.png
    bool timed;                                // the entry keeps when it was written
    std::function<void()> meanwhile;           // after the entry was written
    std::map<std::string, std::string> after;  // below the Glimbra folder
  };
  const std::vector<Case> cases = {
      {"an empty file at the new name",
       false,
       true,
       [&] { testing::write_file(glimbra / "Beach.png", ""); },
       {{"a.png", "capture"}, {"Trips", "folder"}}},
      {"an empty file from before at the new name",
       false,
       true,
       [&] {
         testing::write_file(glimbra / "Beach.png", "");
         made_before(glimbra / "Beach.png");
       },
       {{"a.png", "capture"}, {"Beach.png", ""}, {"Trips", "folder"}}},
      {"an empty folder at the new name of a file",
       false,
       true,
       [&] { fs::create_directory(glimbra / "Beach.png"); },
       {{"a.png", "capture"}, {"Beach.png", "folder"}, {"Trips", "folder"}}},
      {"an entry that does not keep its time",
       false,
       false,
       [&] { testing::write_file(glimbra / "Beach.png", ""); },
       {{"a.png", "capture"}, {"Beach.png", ""}, {"Trips", "folder"}}},
      {"the capture gone from its old name",
       false,
       true,
       [&] {
         testing::write_file(glimbra / "Beach.png", "");
         fs::rename(glimbra / "a.png", glimbra / "Other.png");
       },
       {{"Beach.png", ""}, {"Other.png", "capture"}, {"Trips", "folder"}}},
      {"one empty file among a move's names",
       true,
       true,
       [&] {
         testing::write_file(trips / "a.png", "another");
         testing::write_file(trips / "a 2.png", "");
       },
       {{"a.png", "capture"}, {"Trips", "folder"}, {"Trips/a.png", "another"}}},
      {"two empty files among a move's names",
       true,
       true,
       [&] {
         testing::write_file(trips / "a.png", "");
         testing::write_file(trips / "a 2.png", "");
       },
       {{"a.png", "capture"}, {"Trips", "folder"}, {"Trips/a.png", ""}, {"Trips/a 2.png", ""}}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    start_afresh(store, {store, glimbra, trips});
    testing::write_file(glimbra / "a.png", "capture");
    const auto state = platform::stamp_of_item(glimbra / "a.png");
    ASSERT_TRUE(state);
    fileops::JournalEntries entries;
    const std::int64_t written = one.timed ? platform::wall_clock_ns() : 0;
    if (one.move) {
      entries.moves.push_back(fileops::JournalledMove{(glimbra / "a.png").string(), *state, state->device, state->inode,
                                                      trips.string(), glimbra.string(), "pa", written});
    } else {
      entries.renames.push_back(fileops::JournalledRename{(glimbra / "a.png").string(),
                                                          (glimbra / "Beach.png").string(),
                                                          state->device,
                                                          state->inode,
                                                          false,
                                                          glimbra.string(),
                                                          {{"pa", ""}},
                                                          "",
                                                          "",
                                                          written});
    }
    testing::write_file(store / "move-journal.json", fileops::move_journal_text(entries));
    one.meanwhile();

    Stores stores(store);
    EXPECT_EQ(stores.start().problem, std::nullopt);
    EXPECT_FALSE(fs::exists(stores.journal_path));
    EXPECT_EQ(items_below(glimbra), one.after);
  }
}

// A batch in which no file moved leaves the records on disk as they were. A rules run records its rule's id on the
// capture before the move and takes it back when the move fails: written in between, a crash would leave the rule
// recorded on a capture it never moved, and it would never try again.
TEST_F(CrossVolume, AMoveThatMovesNothingWritesNoRecords) {
  const fs::path source = memory / "shot.png";
  testing::write_file(source, "capture");
  const index::Capture capture = testing::listed_capture("pshot", source);
  Stores stores(root / "store");
  stores.start();
  // Only the move's own saves write the file from here on.
  stop_metadata_saver(*stores.metadata.store);
  update_capture_metadata(*stores.metadata.store, capture.id,
                          [](CaptureMetadata& record) { record.appliedRuleIDs = {"r1"}; });
  {
    const platform::ScopedFileCalls faults(
        testing::faulty_file_calls({testing::failing(FileCall::read_lease, 0, EAGAIN)}));
    const fileops::CaptureMoveOutcome outcome =
        fileops::move_capture_to_folder(*stores.metadata.store, stores.collections, root.string(), capture, target);
    EXPECT_FALSE(outcome.moved);
  }
  EXPECT_EQ(testing::read_file(source), "capture");
  EXPECT_FALSE(fs::exists(root / "store" / "library-metadata.json"));
  EXPECT_FALSE(fs::exists(stores.journal_path));
}

// A journal that does not read is set aside like any store, never deleted: what it held can still be looked at,
// and the stores are left as they were.
TEST_F(CrossVolume, ADamagedJournalIsSetAsideWhole) {
  const std::string whole = fileops::move_journal_text(fileops::JournalEntries{
      {fileops::JournalledMove{(memory / "shot.png").string(), {}, 0, 0, target.string(), root.string(), "pshot"}},
      {}});
  struct Case {
    std::string name;
    std::string text;
    bool set_aside;
  };
  const std::vector<Case> cases = {
      {"cut short", whole.substr(0, whole.size() / 2), true},
      {"empty", "", true},
      {"an entry of the wrong shape", R"({"moves":[{"source":5}]})", true},
      {"no moves", R"({"moves":[]})", false},
  };
  const fs::path store = root / "store";
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(store);
    give_records(store, {"pshot"});
    const std::string records = testing::read_file(store / "library-metadata.json");
    testing::write_file(store / "move-journal.json", one.text);
    Stores stores(store);
    const fileops::JournalRecovery recovery = stores.start();
    EXPECT_EQ(recovery.set_aside, one.set_aside);
    EXPECT_EQ(recovery.problem, std::nullopt);
    EXPECT_FALSE(fs::exists(stores.journal_path));
    const auto kept = testing::set_aside_copies(store, "move-journal");
    ASSERT_EQ(kept.size(), one.set_aside ? 1u : 0u);
    if (one.set_aside) EXPECT_EQ(testing::read_file(kept[0]), one.text);
    EXPECT_EQ(testing::read_file(store / "library-metadata.json"), records);
    expect_records(stores, "pshot", "pshot");
  }
}

// A move whose journal cannot be written does not begin, on one volume or across two.
TEST_F(CrossVolume, AMoveWhoseJournalCannotBeWrittenLeavesTheCaptureWhereItWas) {
  struct Case {
    std::string name;
    fs::path from;
    int failing_write;  // the journal's first write comes before any file moves, its second after a copy
  };
  const std::vector<Case> cases = {
      {"on one volume", root / "Inbox", 1},
      {"across volumes", memory, 2},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(target);
    fs::create_directories(target);
    fs::create_directories(one.from);
    testing::write_file(one.from / "shot.png", "capture");
    const index::Capture capture = testing::listed_capture("pshot", one.from / "shot.png");
    Stores stores(root / "store");
    stores.start();
    const platform::ScopedFileCalls faults(
        testing::faulty_file_calls({testing::failing(FileCall::open, one.failing_write, ENOSPC, "move-journal")}));
    const fileops::CaptureMoveOutcome outcome =
        fileops::move_capture_to_folder(*stores.metadata.store, stores.collections, root.string(), capture, target);
    EXPECT_FALSE(outcome.moved);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(fileops::file_op_error_text(*outcome.error), "No space left on device");
    EXPECT_EQ(testing::read_file(one.from / "shot.png"), "capture");
    EXPECT_TRUE(fs::is_empty(target));
  }
}

// A batch move on one volume killed at each step, then a start: every capture keeps its records wherever it is.
// The batch writes the journal once, each store once and drops the journal once.
TEST_F(CrossVolume, ABatchMoveKilledAtEachStepKeepsEveryCapturesRecords) {
  // On the memory volume ids are formed from paths, so every moved capture gets a new id.
  const fs::path glimbra = memory / "Glimbra";
  const fs::path inbox = glimbra / "Inbox", trips = glimbra / "Trips";
  const fs::path store = root / "store";
  struct Case {
    std::string name;
    std::optional<FileFault> stop;
  };
  const std::vector<Case> cases = {
      {"before the first file moves", testing::acting(FileCall::rename_no_replace, 1, "shot", {})},
      {"half-way through the files", testing::acting(FileCall::rename_no_replace, 12, "shot", {})},
      {"before the records are saved", testing::acting(FileCall::open, 1, "collections.json.tmp", {})},
      {"before the journal is dropped", testing::acting(FileCall::unlink, 1, "move-journal.json", {})},
      {"not killed", std::nullopt},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    start_afresh(store, {inbox, trips});
    std::vector<index::Capture> captures;
    std::vector<std::string> ids;
    for (int n = 1; n <= 24; ++n) {
      const fs::path path = inbox / ("shot" + std::to_string(n) + ".png");
      testing::write_file(path, "capture " + std::to_string(n));
      const index::Capture capture =
          testing::listed_capture(fileops::capture_id_for_path(glimbra.string(), path), path);
      ids.push_back(capture.id);
      captures.push_back(capture);
    }
    give_records(store, ids);

    const auto move_all = [&] {
      Stores stores(store);
      stores.start();
      fileops::move_captures_to_folder(*stores.metadata.store, stores.collections, glimbra.string(), captures, trips);
    };
    if (one.stop) {
      kill_child_at(*one.stop, move_all);
    } else {
      // Counts the writes of the journal and of each store.
      std::map<std::string, int> writes;
      std::mutex mutex;
      platform::FileCalls calls = platform::system_file_calls();
      calls.open = [&](const char* path, int flags, mode_t mode) {
        const std::string name = fs::path(path).filename().string();
        if (name.ends_with(".tmp")) {
          std::lock_guard lock(mutex);
          ++writes[name];
        }
        return platform::system_file_calls().open(path, flags, mode);
      };
      {
        const platform::ScopedFileCalls counted(calls);
        move_all();
      }
      EXPECT_EQ(writes,
                (std::map<std::string, int>{
                    {"collections.json.tmp", 1}, {"library-metadata.json.tmp", 1}, {"move-journal.json.tmp", 1}}));
    }

    Stores stores(store);
    EXPECT_EQ(stores.start().problem, std::nullopt);
    for (std::size_t i = 0; i < captures.size(); ++i) {
      const fs::path before = captures[i].path, after = trips / captures[i].filename;
      ASSERT_NE(fs::exists(before), fs::exists(after)) << captures[i].filename;
      const fs::path now = fs::exists(before) ? before : after;
      expect_records(stores, fileops::capture_id_for_path(glimbra.string(), now), ids[i]);
    }
  }
}

// A hard link the user made to a capture, in the folder the capture is moving to: a start after a kill never
// takes the link for the moved file, removes no name of it, and leaves each name its own records.
TEST_F(CrossVolume, AHardLinkInTheTargetFolderIsNotTakenForTheMovedCapture) {
  // On the memory volume ids come from paths, so the capture and the link have ids and records of their own.
  const fs::path glimbra = memory / "Glimbra";
  const fs::path inbox = glimbra / "Inbox", trips = glimbra / "Trips";
  const fs::path store = root / "store";
  const FileFault before_rename = testing::acting(FileCall::rename_no_replace, 1, "shot.png", {});
  const FileFault after_rename = testing::acting(FileCall::open, 1, "collections.json.tmp", {});
  struct Case {
    std::string name;
    std::string link;  // the link's name in the target folder
    FileFault stop;
    std::string moved_to;  // empty when the capture never took a new name
  };
  const std::vector<Case> cases = {
      {"killed before the rename, the link named otherwise", "other.png", before_rename, ""},
      {"killed before the rename, the link named as the capture", "shot.png", before_rename, ""},
      {"killed after the rename, the link named otherwise", "other.png", after_rename, "shot.png"},
      {"killed after the rename, the link named as the capture", "shot.png", after_rename, "shot 2.png"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    start_afresh(store, {inbox, trips});
    testing::write_file(inbox / "shot.png", "capture");
    fs::create_hard_link(inbox / "shot.png", trips / one.link);
    const index::Capture capture =
        testing::listed_capture(fileops::capture_id_for_path(glimbra.string(), inbox / "shot.png"), inbox / "shot.png");
    const std::string link_id = fileops::capture_id_for_path(glimbra.string(), trips / one.link);
    give_records(store, {capture.id, link_id});

    kill_child_at(one.stop, [&] {
      Stores stores(store);
      stores.start();
      fileops::move_capture_to_folder(*stores.metadata.store, stores.collections, glimbra.string(), capture, trips);
    });

    Stores stores(store);
    EXPECT_EQ(stores.start().problem, std::nullopt);
    const fs::path now = one.moved_to.empty() ? fs::path(capture.path) : trips / one.moved_to;
    EXPECT_EQ(testing::read_file(now), "capture");
    EXPECT_EQ(fs::exists(capture.path), one.moved_to.empty());
    EXPECT_EQ(testing::read_file(trips / one.link), "capture");
    expect_records(stores, fileops::capture_id_for_path(glimbra.string(), now), capture.id);
    expect_records(stores, link_id, link_id);
  }
}

// A move on one volume gives its file the new name and takes the old one in one rename, so a file at the new
// name while the source still has its old one is another link to it, made by the user: a start after a kill
// removes neither name and leaves the records where they were.
TEST_F(CrossVolume, ASourceOnOneVolumeThatKeptItsNameIsNeitherRemovedNorGivenAway) {
  const fs::path inbox = root / "Glimbra" / "Inbox", trips = root / "Glimbra" / "Trips";
  const fs::path store = root / "store";
  start_afresh(store, {inbox, trips});
  const fs::path source = inbox / "shot.png";
  testing::write_file(source, "capture");
  fs::create_hard_link(source, trips / "shot.png");
  const auto state = platform::stamp_of_item(source);
  ASSERT_TRUE(state);
  give_records(store, {"pshot"});
  testing::write_file(store / "move-journal.json",
                      fileops::move_journal_text(fileops::JournalEntries{
                          {fileops::JournalledMove{source.string(), *state, state->device, state->inode, trips.string(),
                                                   (root / "Glimbra").string(), "pshot"}},
                          {}}));

  Stores stores(store);
  const fileops::JournalRecovery recovery = stores.start();
  EXPECT_EQ(recovery.dropped, 1u);
  EXPECT_EQ(recovery.finished, 0u);
  EXPECT_EQ(testing::read_file(source), "capture");
  EXPECT_EQ(testing::read_file(trips / "shot.png"), "capture");
  expect_records(stores, "pshot", "pshot");
}

// The hooks by which the rules follow a renamed project, as the program gives them.
fileops::RulesHooks rules_hooks(rules::RulesStore& store) {
  return {[&store] { return rules::lock_rules_store(store); },
          [&store](const fileops::ProjectRename& rename) {
            return rules::rules_follow_project_change(store, rename.old_id, rename.old_name, rename.new_id,
                                                      rename.new_name);
          }};
}

// A process as it starts over the stores: the journal finished and in force, the rules read, and the saver stopped,
// so that every file call after it is a command's own, in the same order each time.
struct StartedProcess {
  explicit StartedProcess(const fs::path& store) : stores(store), rules(store / "rules.json") {
    stores.start(rules_hooks(rules));
    stop_metadata_saver(*stores.metadata.store);
    stores.metadata.saver.join();
  }
  Stores stores;
  rules::RulesStore rules;
};

// A rename killed before each of its file calls in turn, and once not at all, on a volume whose ids come from
// paths, then a start over the same folders: every capture's record and membership is on the id of wherever its
// file is, and a project's look and the rule that moves captures into it follow the folder.
TEST_F(CrossVolume, ARenameKilledAtEachFileCallKeepsEveryRecordWithItsCapture) {
  const fs::path glimbra = memory / "Glimbra";
  const fs::path store = memory / "store";
  fs::create_directories(glimbra / "Trips" / "Day");
  const std::vector<std::string> files = {"shot.png", "Trips/t1.png", "Trips/t2.png", "Trips/Day/t3.png"};
  for (const std::string& file : files) testing::write_file(glimbra / file, "capture " + file);
  // The picture the commands act on, taken once; the library then stays still, so the file calls counted are
  // the command's own.
  std::shared_ptr<library::LibraryHandle> library =
      library::LibraryHandle::start(glimbra.string(), false, [](const library::LibraryEvent&) {});
  ASSERT_TRUE(library::wait_for_scans(library->library(), 1, testing::kPatience));
  library->stop();
  ASSERT_TRUE(library::wait_library_stopped(library->library(), testing::kPatience));
  const library::SnapshotPtr snapshot = library::current_index_snapshot(library->library());
  std::map<std::string, std::string> id_of;  // by the path below the Glimbra folder
  for (const index::Capture& capture : snapshot->captures) {
    id_of[fs::path(capture.path).lexically_relative(glimbra).string()] = capture.id;
  }
  ASSERT_EQ(id_of.size(), files.size());
  ASSERT_EQ(id_of["shot.png"].substr(0, 1), "p") << "ids from paths are what this test is about";
  ASSERT_EQ(snapshot->projects.size(), 1u);
  const std::string trips = snapshot->projects[0].id;
  std::vector<std::string> ids;
  ids.reserve(id_of.size());
  for (const auto& [file, id] : id_of) ids.push_back(id);

  struct Case {
    std::string name;
    std::string before, after;  // the renamed item below the Glimbra folder
    std::function<CommandResult(const fileops::FileOpsContext&)> command;
  };
  const std::vector<Case> cases = {
      {"a project rename", "Trips", "Journey",
       [&](const fileops::FileOpsContext& context) {
         return fileops::project_update(context, trips, "Journey", "star", "blue");
       }},
      {"a capture rename", "shot.png", "renamed.png",
       [&](const fileops::FileOpsContext& context) {
         return fileops::capture_rename(context, id_of["shot.png"], "renamed", {});
       }},
  };
  // The records as the user left them; each round begins from these files and stores. The folder and the file
  // are given their old names back, so they keep their inodes.
  give_records(store, ids);
  {
    Stores stores(store);
    set_project_appearance(*stores.metadata.store, trips, ProjectAppearance{"star", "blue"});
  }
  rules::Rule rule;
  rule.id = "r1";
  rule.name = "Into the trip";
  rule.isEnabled = true;
  rule.action = rules::MoveToProject{"Trips", trips};
  ASSERT_FALSE(rules::write_rules_store(store / "rules.json", {rule}));
  std::map<std::string, std::string> stored;
  for (const auto& entry : fs::directory_iterator(store)) {
    stored[entry.path().filename().string()] = testing::read_file(entry.path());
  }
  const auto reset = [&] {
    for (const Case& one : cases) {
      if (fs::exists(glimbra / one.after)) fs::rename(glimbra / one.after, glimbra / one.before);
    }
    fs::remove_all(store);
    fs::create_directories(store);
    for (const auto& [name, bytes] : stored) testing::write_file(store / name, bytes);
  };
  // The command in a process that has just started over the stores.
  const auto run = [&](const Case& one, StartedProcess& process) {
    std::atomic<std::uint64_t> work{0};
    const fileops::FileOpsContext context{*process.stores.metadata.store,
                                          process.stores.collections,
                                          {[&] { return library; }, {}},
                                          work,
                                          {},
                                          rules_hooks(process.rules),
                                          {},
                                          {}};
    return one.command(context);
  };

  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    reset();
    std::atomic<std::size_t> calls{0};
    {
      StartedProcess process(store);
      const platform::ScopedFileCalls counted(testing::announced_file_calls([&](const char*) { ++calls; }));
      ASSERT_TRUE(run(one, process).ok);
    }
    for (std::size_t kill_before = 0; kill_before <= calls; ++kill_before) {
      SCOPED_TRACE("killed before call " + std::to_string(kill_before) + " of " + std::to_string(calls));
      reset();
      {
        // The process dies at that call: it goes on, but nothing it does from there on, its end included,
        // reaches the disk.
        auto process = std::make_unique<StartedProcess>(store);
        const platform::ScopedFileCalls dying(testing::dying_file_calls(kill_before));
        const CommandResult result = run(one, *process);
        if (kill_before == calls) EXPECT_TRUE(result.ok) << result.error;
        process.reset();
      }

      Stores stores(store);
      rules::RulesStore rules_store(store / "rules.json");
      EXPECT_EQ(stores.start(rules_hooks(rules_store)).problem, std::nullopt);
      EXPECT_FALSE(fs::exists(stores.journal_path));
      const bool renamed = fs::exists(glimbra / one.after);
      ASSERT_NE(renamed, fs::exists(glimbra / one.before));
      for (const auto& [file, id] : id_of) {
        std::string now = file;
        if (renamed && (file == one.before || file.starts_with(one.before + "/"))) {
          now = one.after + file.substr(one.before.size());
        }
        const std::string now_id = fileops::capture_id_for_path(glimbra.string(), glimbra / now);
        expect_records(stores, now_id, id);
        if (now_id != id) {
          EXPECT_TRUE(is_empty_record(metadata_get(*stores.metadata.store, id))) << file;
        }
      }
      const std::string project_now = fileops::capture_id_for_path(
          glimbra.string(), glimbra / (fs::exists(glimbra / "Trips") ? "Trips" : "Journey"));
      EXPECT_EQ(project_appearances_snapshot(*stores.metadata.store).at(project_now),
                (ProjectAppearance{"star", "blue"}));
      const std::vector<rules::Rule> rules_now = rules::rules_snapshot(rules_store);
      ASSERT_EQ(rules_now.size(), 1u);
      const auto* move = std::get_if<rules::MoveToProject>(&rules_now[0].action);
      ASSERT_NE(move, nullptr);
      EXPECT_EQ(move->projectId, project_now);
    }
  }
}

// A journalled rename is finished at a start only when its own item has the new name: known by its inode, or,
// where the volume numbered it anew since (as FAT and exFAT do), by a folder or file of its kind at the new name
// and nothing at the old one. Anything else leaves the records where they are.
TEST_F(CrossVolume, AJournalledRenameIsFinishedOnlyWhereItsItemHasTheNewName) {
  const fs::path glimbra = memory / "Glimbra";
  const fs::path store = root / "store";
  struct Case {
    std::string name;
    std::string before, after;  // the renamed item below the Glimbra folder
    std::function<void()> arrange;
    bool renumbered;  // the journal knows the item by an inode number it no longer has
    bool finished;
  };
  const auto rename = [&](const std::string& from, const std::string& to) { fs::rename(glimbra / from, glimbra / to); };
  const std::vector<Case> cases = {
      {"the folder has its new name", "Trips", "Journey", [&] { rename("Trips", "Journey"); }, false, true},
      {"the folder kept its name, another took the new one", "Trips", "Journey",
       [&] { fs::create_directory(glimbra / "Journey"); }, false, false},
      {"renumbered, the folder at its new name", "Trips", "Journey", [&] { rename("Trips", "Journey"); }, true, true},
      {"renumbered, a folder at each name", "Trips", "Journey", [&] { fs::create_directory(glimbra / "Journey"); },
       true, false},
      {"a link at the new name, nothing at the old", "Trips", "Journey",
       [&] {
         rename("Trips", "Elsewhere");
         fs::create_directory_symlink(glimbra / "Elsewhere", glimbra / "Journey");
       },
       false, false},
      {"the file has its new name", "shot.png", "renamed.png", [&] { rename("shot.png", "renamed.png"); }, false, true},
      {"the file kept its name, a link to it has the new one", "shot.png", "renamed.png",
       [&] { fs::create_hard_link(glimbra / "shot.png", glimbra / "renamed.png"); }, false, false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    start_afresh(store, {glimbra, glimbra / "Trips"});
    testing::write_file(glimbra / "Trips" / "t.png", "capture");
    testing::write_file(glimbra / "shot.png", "capture");
    const bool folder = one.before == "Trips";
    const std::string below = folder ? "t.png" : "";
    const auto path_of = [&](const std::string& item) {
      return below.empty() ? glimbra / item : glimbra / item / below;
    };
    const std::string old_id = fileops::capture_id_for_path(glimbra.string(), path_of(one.before));
    const std::string new_id = fileops::capture_id_for_path(glimbra.string(), path_of(one.after));
    give_records(store, {old_id});
    const auto item = platform::item_identity(glimbra / one.before, false);
    ASSERT_TRUE(item);
    fileops::JournalledRename entry{(glimbra / one.before).string(),
                                    (glimbra / one.after).string(),
                                    item->device,
                                    one.renumbered ? item->inode + 1000 : item->inode,
                                    folder,
                                    glimbra.string(),
                                    {{old_id, below}},
                                    folder ? "pproject" : "",
                                    folder ? one.before : ""};
    testing::write_file(store / "move-journal.json", fileops::move_journal_text(fileops::JournalEntries{{}, {entry}}));
    one.arrange();

    Stores stores(store);
    const fileops::JournalRecovery recovery = stores.start();
    EXPECT_EQ(recovery.renames_finished, one.finished ? 1u : 0u);
    EXPECT_EQ(recovery.renames_dropped, one.finished ? 0u : 1u);
    EXPECT_FALSE(fs::exists(stores.journal_path));
    expect_records(stores, one.finished ? new_id : old_id, old_id);
    EXPECT_TRUE(is_empty_record(metadata_get(*stores.metadata.store, one.finished ? old_id : new_id)));
  }
}

// A journal that could not be finished at a start (the collections could not be saved) stays whole in the journal
// file through that run's own moves and renames, and the next start finishes it.
TEST_F(CrossVolume, AJournalLeftForTheNextStartOutlivesThisRunsMoves) {
  const fs::path glimbra = memory / "Glimbra";
  const fs::path store = root / "store";
  fs::create_directories(glimbra / "Trips");
  testing::write_file(glimbra / "Trips" / "t.png", "capture");
  testing::write_file(glimbra / "shot.png", "capture");
  const std::string old_id = fileops::capture_id_for_path(glimbra.string(), glimbra / "Trips" / "t.png");
  const auto folder = platform::item_identity(glimbra / "Trips", false);
  ASSERT_TRUE(folder);
  give_records(store, {old_id});
  // The project took its new name just before the kill.
  const fileops::JournalledRename rename{(glimbra / "Trips").string(),
                                         (glimbra / "Journey").string(),
                                         folder->device,
                                         folder->inode,
                                         true,
                                         glimbra.string(),
                                         {{old_id, "t.png"}},
                                         fileops::capture_id_for_path(glimbra.string(), glimbra / "Trips"),
                                         "Trips"};
  testing::write_file(store / "move-journal.json", fileops::move_journal_text(fileops::JournalEntries{{}, {rename}}));
  fs::rename(glimbra / "Trips", glimbra / "Journey");
  {
    Stores stores(store);
    {
      const platform::ScopedFileCalls unreadable(
          testing::faulty_file_calls({testing::failing(FileCall::open, 0, EACCES, "collections.json")}));
      const fileops::JournalRecovery kept = stores.start();
      EXPECT_EQ(kept.left, (fileops::JournalEntries{{}, {rename}}));
      EXPECT_EQ(kept.problem, "Your Collections could not be saved: Permission denied");
    }
    const index::Capture capture = testing::listed_capture(
        fileops::capture_id_for_path(glimbra.string(), glimbra / "shot.png"), glimbra / "shot.png");
    EXPECT_TRUE(fileops::move_capture_to_folder(*stores.metadata.store, stores.collections, glimbra.string(), capture,
                                                glimbra / "Journey")
                    .moved);
    const auto kept = fileops::parse_move_journal(testing::read_file(stores.journal_path));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->renames, std::vector<fileops::JournalledRename>{rename});
    EXPECT_TRUE(kept->moves.empty());
  }
  Stores stores(store);
  const fileops::JournalRecovery recovery = stores.start();
  EXPECT_EQ(recovery.problem, std::nullopt);
  EXPECT_EQ(recovery.renames_finished, 1u);
  EXPECT_FALSE(fs::exists(stores.journal_path));
  expect_records(stores, fileops::capture_id_for_path(glimbra.string(), glimbra / "Journey" / "t.png"), old_id);
}

// A journal that cannot be read at all is set aside unread, never removed: the start goes on (a FIFO does not
// hold it up), the stores stay as they were, and the page is told.
TEST_F(CrossVolume, AJournalThatCannotBeReadIsSetAsideNotRemoved) {
  const fs::path store = root / "store";
  const std::string text = fileops::move_journal_text(fileops::JournalEntries{
      {fileops::JournalledMove{(memory / "shot.png").string(), {}, 0, 0, target.string(), root.string(), "pshot"}},
      {}});
  struct Case {
    std::string name;
    std::function<void(const fs::path& journal)> make;
    std::vector<FileFault> faults;
    std::size_t limit;
  };
  const std::vector<Case> cases = {
      {"denied",
       [&](const fs::path& journal) { testing::write_file(journal, text); },
       {testing::failing(FileCall::open, 0, EACCES, "move-journal.json")},
       kMaxStoreBytes},
      {"above the read limit",
       [&](const fs::path& journal) { testing::write_file(journal, text); },
       {},
       text.size() - 1},
      {"a FIFO", [](const fs::path& journal) { ASSERT_EQ(::mkfifo(journal.c_str(), 0600), 0); }, {}, kMaxStoreBytes},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(store);
    give_records(store, {"pshot"});
    const std::string records = testing::read_file(store / "library-metadata.json");
    one.make(store / "move-journal.json");
    Stores stores(store);
    fileops::JournalRecovery recovery;
    {
      const ScopedMaxStoreBytes limit(one.limit);
      const platform::ScopedFileCalls faults(testing::faulty_file_calls(one.faults));
      recovery = stores.start();
    }
    EXPECT_TRUE(recovery.set_aside);
    EXPECT_FALSE(fs::exists(fs::symlink_status(stores.journal_path)));
    const auto kept = testing::set_aside_copies(store, "move-journal");
    ASSERT_EQ(kept.size(), 1u);
    if (fs::is_regular_file(kept[0])) {
      EXPECT_EQ(testing::read_file(kept[0]), text);
    } else {
      EXPECT_TRUE(fs::is_fifo(kept[0]));
    }
    EXPECT_EQ(testing::read_file(store / "library-metadata.json"), records);
    expect_records(stores, "pshot", "pshot");
  }
}

TEST_F(CrossVolume, AMoveKilledHalfWayLeavesTheCaptureCompleteInOnePlace) {
  const std::string bytes = capture_bytes(3 << 20);
  struct Case {
    std::string name;
    FileFault stop;
    bool source_stays;
    bool target_has_copy;
  };
  const std::vector<Case> cases = {
      {"in the middle of the copy", testing::acting(FileCall::write, 2, ".glimbra-copy-", {}), true, false},
      {"before the copy takes its name", testing::acting(FileCall::rename_no_replace, 1, ".glimbra-copy-", {}), true,
       false},
      {"before the source is removed", testing::acting(FileCall::unlink, 1, "/dev/shm", {}), true, true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const fs::path source = memory / "shot.png";
    testing::write_file(source, bytes);
    fs::remove_all(target);
    fs::create_directories(target);
    kill_move_at(source, target, one.stop);

    EXPECT_EQ(fs::exists(source), one.source_stays);
    if (one.source_stays) {
      EXPECT_EQ(testing::read_file(source), bytes);
    }
    EXPECT_EQ(fs::exists(target / "shot.png"), one.target_has_copy);
    if (one.target_has_copy) {
      EXPECT_EQ(testing::read_file(target / "shot.png"), bytes);
    }
    // Whatever a killed copy left lies under a hidden name, which no scan takes for a capture.
    for (const std::string& name : names_in(target)) {
      if (name != "shot.png") {
        EXPECT_EQ(name.rfind(".glimbra-copy-", 0), 0u) << name;
      }
    }
    // The next move of the capture completes.
    if (!one.target_has_copy) {
      EXPECT_EQ(moved_text(fileops::move_file_into_folder(source, target)), "moved to shot.png");
      EXPECT_EQ(testing::read_file(target / "shot.png"), bytes);
    }
    fs::remove_all(memory);
    fs::create_directories(memory);
  }
}

TEST_F(CrossVolume, ACopyUnderWayIsNotTakenForAStaleOne) {
  const std::string bytes = capture_bytes(3 << 20);
  const fs::path source = memory / "shot.png";
  testing::write_file(source, bytes);
  std::vector<std::string> kept;
  FileFault clear = testing::acting(FileCall::write, 2, ".glimbra-copy-", {});
  clear.action = [&] {
    for (const std::string& name : hidden_copies_in(target)) {
      EXPECT_FALSE(platform::remove_stale_copy(target, name));
      kept.push_back(name);
    }
  };
  const platform::ScopedFileCalls faults(testing::faulty_file_calls({clear}));
  EXPECT_EQ(moved_text(fileops::move_file_into_folder(source, target)), "moved to shot.png");
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_EQ(testing::read_file(target / "shot.png"), bytes);
  EXPECT_EQ(names_in(target), std::vector<std::string>{"shot.png"});
}

TEST_F(CrossVolume, TwoMovesOfOneFileAtOnceLeaveOneCopy) {
  const std::string bytes = capture_bytes(3 << 20);
  const fs::path source = memory / "shot.png";
  testing::write_file(source, bytes);
  fs::create_directories(root / "Other");

  // The first move stops in its copy until the second has begun.
  std::mutex mutex;
  std::condition_variable changed;
  bool first_copying = false, second_started = false;
  FileFault hold = testing::acting(FileCall::write, 2, ".glimbra-copy-", {});
  hold.action = [&] {
    std::unique_lock lock(mutex);
    first_copying = true;
    changed.notify_all();
    changed.wait_for(lock, testing::kPatience, [&] { return second_started; });
  };
  const platform::ScopedFileCalls faults(testing::faulty_file_calls({hold}));

  std::string first, second;
  std::thread one([&] { first = moved_text(fileops::move_file_into_folder(source, target)); });
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, testing::kPatience, [&] { return first_copying; }));
  }
  std::thread two([&] {
    {
      std::lock_guard lock(mutex);
      second_started = true;
      changed.notify_all();
    }
    second = moved_text(fileops::move_file_into_folder(source, root / "Other"));
  });
  one.join();
  two.join();

  EXPECT_EQ(first, "moved to shot.png");
  EXPECT_EQ(second,
            "\u201Cshot.png\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.");
  EXPECT_FALSE(fs::exists(source));
  EXPECT_EQ(names_in(target), std::vector<std::string>{"shot.png"});
  EXPECT_TRUE(fs::is_empty(root / "Other"));
}

// Drag-out checks over a real library of the test's folder, with the drag itself recorded.
class DragOut : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"}) {
      testing::write_file(root / name, "capture");
    }
    handle = library::LibraryHandle::start(root.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
    // The picture stays as the first scan made it: the rescans the checks ask for would drop the files that the
    // cases change.
    handle->stop();
    ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
    sources.glimbra = [this] { return handle; };
    for (const auto& capture : library::current_index_snapshot(handle->library())->captures) {
      ids[capture.filename] = capture.id;
    }
  }
  void TearDown() override {
    handle.reset();
    TempFolderTest::TearDown();
  }
  std::shared_ptr<library::LibraryHandle> handle;
  fileops::LibrarySources sources;
  std::map<std::string, std::string> ids;
};

TEST_F(DragOut, TheChecksBeforeADrag) {
  using fileops::DragOutcome;
  struct Case {
    std::string name;
    std::vector<std::string> files;  // names of captures, or anything else for an unknown id
    std::function<void(const fs::path&)> change;
    DragOutcome host;
    std::string reply;
    std::vector<std::string> dragged;
  };
  const auto gone = [](const std::string& name) {
    return "\u201C" + name + "\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.";
  };
  const DragOutcome finished{DragOutcome::Kind::finished, {}};
  const std::vector<Case> cases = {
      {"all there",
       {"a.png", "c.png"},
       {},
       finished,
       R"({"ok":true,"value":{"started":true,"problem":null,"needsAction":false}})",
       {"a.png", "c.png"}},
      {"unknown ids among known ones are left out",
       {"x", "a.png", "y"},
       {},
       finished,
       R"({"ok":true,"value":{"started":true,"problem":null,"needsAction":false}})",
       {"a.png"}},
      {"an id twice is dragged once",
       {"a.png", "a.png"},
       {},
       finished,
       R"({"ok":true,"value":{"started":true,"problem":null,"needsAction":false}})",
       {"a.png"}},
      {"no id names a capture",
       {"x", "y"},
       {},
       finished,
       R"({"ok":true,"value":{"started":false,"problem":"Those captures can no longer be found.","needsAction":false}})",
       {}},
      {"a file deleted since the scan",
       {"a.png", "b.png", "c.png"},
       [](const fs::path& root) { fs::remove(root / "b.png"); },
       finished,
       R"({"ok":true,"value":{"started":false,"problem":")" + gone("b.png") + R"(","needsAction":false}})",
       {}},
      {"a link where the file was",
       {"a.png", "d.png"},
       [](const fs::path& root) {
         fs::remove(root / "d.png");
         fs::create_symlink(root / "a.png", root / "d.png");
       },
       finished,
       R"({"ok":true,"value":{"started":false,"problem":")" + gone("d.png") + R"(","needsAction":false}})",
       {}},
      {"a folder where the file was",
       {"e.png"},
       [](const fs::path& root) {
         fs::remove(root / "e.png");
         fs::create_directory(root / "e.png");
       },
       finished,
       R"({"ok":true,"value":{"started":false,"problem":")" + gone("e.png") + R"(","needsAction":false}})",
       {}},
      {"the button was already released",
       {"a.png"},
       {},
       DragOutcome{DragOutcome::Kind::button_released, {}},
       R"({"ok":true,"value":{"started":false,"problem":null,"needsAction":false}})",
       {"a.png"}},
      {"a released button with a file gone reports the file",
       {"f.png"},
       [](const fs::path& root) { fs::remove(root / "f.png"); },
       DragOutcome{DragOutcome::Kind::button_released, {}},
       R"({"ok":true,"value":{"started":false,"problem":")" + gone("f.png") + R"(","needsAction":false}})",
       {}},
      {"the drag cannot run",
       {"a.png"},
       {},
       DragOutcome{DragOutcome::Kind::failed, "window not found: main"},
       R"({"ok":false,"error":"window not found: main"})",
       {"a.png"}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    if (one.change) one.change(root);
    std::vector<std::string> asked;
    for (const std::string& file : one.files) asked.push_back(ids.contains(file) ? ids[file] : file);
    std::vector<std::string> dragged;
    const CommandResult result = fileops::captures_drag_out(sources, asked, [&](const std::vector<fs::path>& files) {
      for (const fs::path& file : files) dragged.push_back(file.filename().string());
      return one.host;
    });
    const Json envelope =
        result.ok ? Json{{"ok", true}, {"value", result.value}} : Json{{"ok", false}, {"error", result.error}};
    EXPECT_EQ(envelope.dump(), one.reply);
    EXPECT_EQ(dragged, one.dragged);
  }
}

}  // namespace
}  // namespace glimbra
