// The capture and project commands over a Glimbra folder whose volume keeps no file ids (/dev/shm), so every
// move and rename gives a new id: records that cannot follow a moved file, the counter of file work, the
// statistics each command hands over, a copy stranded by an earlier move, and the rules' part in a rename.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "collections/collections_store.h"
#include "fileops/capture_commands.h"
#include "fileops/capture_ids.h"
#include "fileops/capture_moves.h"
#include "fileops/drag_out.h"
#include "fileops/move_journal.h"
#include "fileops/open_commands.h"
#include "fileops/project_commands.h"
#include "fileops/project_deletion.h"
#include "fileops/quiet_period.h"
#include "library/library_handle.h"
#include "metadata/metadata_store.h"
#include "platform/file_calls.h"
#include "platform/file_state.h"
#include "support/capture_fixtures.h"
#include "support/capture_records.h"
#include "support/file_faults.h"
#include "support/piece_writer.h"
#include "support/scoped_mounts.h"
#include "support/side_stores.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;

class FileOpsCommands : public ::testing::Test {
 protected:
  explicit FileOpsCommands(const fs::path& volume = testing::kMemoryVolume) : memory(volume) {}

  void SetUp() override {
    folder = memory.path();
    glimbra = folder / "Glimbra";
    fs::create_directories(glimbra / "Trips");
    for (const char* file : {"a.png", "b.png", "c.png", "Trips/t1.png", "Trips/t2.png"}) {
      testing::write_file(glimbra / file, testing::png_file(2, 2));
    }
    metadata = open_metadata_store(folder / "store" / "library-metadata.json");
    collections.emplace(folder / "store" / "collections.json");
    handle = library::LibraryHandle::start(glimbra.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
    context.emplace(fileops::FileOpsContext{*metadata.store,
                                            *collections,
                                            {[this] { return handle; }, {}},
                                            work,
                                            events.recorder(),
                                            {{},
                                             [this](const fileops::ProjectRename& rename) {
                                               renames.push_back(rename);
                                               return std::optional<std::string>();
                                             }},
                                            {},
                                            {}});
  }
  void TearDown() override {
    handle->stop();
    library::wait_library_stopped(handle->library(), testing::kPatience);
    handle.reset();
    release_metadata_saver(metadata);
  }

  // The library opened anew on `at` after its first scan; with `still`, stopped there, so it stays as that scan made
  // it, which is what a command that raced a change would see.
  void reopen_library(const fs::path& at, bool still) {
    handle->stop();
    ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
    handle = library::LibraryHandle::start(at.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
    if (!still) return;
    handle->stop();
    ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
  }

  std::string id_of(const std::string& relative) {
    const library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
    for (const auto& capture : snapshot->captures) {
      if (capture.path == (glimbra / relative).string()) return capture.id;
    }
    return {};
  }
  std::string project_id(const std::string& name) {
    for (const auto& project : library::current_index_snapshot(handle->library())->projects) {
      if (project.name == name) return project.id;
    }
    return {};
  }
  // Puts the captures into a collection of their own.
  void collect(const std::vector<std::string>& ids) {
    ASSERT_FALSE(edit_collections(*collections, [&](std::vector<Collection>& list) -> std::optional<CollectionError> {
      Collection trip{"col1", "Trip", "folder", "teal", 1, {}};
      for (const std::string& id : ids) trip.members.push_back(Member{id, 1});
      list.push_back(trip);
      return std::nullopt;
    }));
  }
  std::vector<std::string> members() {
    std::vector<std::string> out;
    for (const Collection& collection : collections_snapshot(*collections)) {
      for (const Member& member : collection.members) out.push_back(member.captureId);
    }
    return out;
  }

  testing::TempFolder memory{testing::kMemoryVolume};
  fs::path folder, glimbra;
  MetadataStoreHandle metadata;
  std::optional<CollectionsStore> collections;
  std::shared_ptr<library::LibraryHandle> handle;
  std::atomic<std::uint64_t> work{0};
  testing::RecordedEvents events;
  std::vector<fileops::ProjectRename> renames;
  std::optional<fileops::FileOpsContext> context;
  // The captures here are written before their scan and stand still from then on; the test of a capture still being
  // written says how long a file must have stood still.
  fileops::ScopedQuietPeriod quiet{std::chrono::milliseconds(0)};
};

std::string envelope(const CommandResult& result) {
  return (result.ok ? Json{{"ok", true}, {"value", result.value}} : Json{{"ok", false}, {"error", result.error}})
      .dump();
}

// The names and bytes of the files in a folder.
std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = testing::read_file(entry.path());
  }
  return files;
}

// The system's calls with a Trash of the test's own: a bare rename into `trash` of whatever has the name, so that
// what the commands check themselves is what keeps anything else out.
platform::FileCalls calls_with_trash(const fs::path& trash) {
  platform::FileCalls calls = platform::system_file_calls();
  calls.trash = [trash](int folder, const char* name, const char*, dev_t, ino_t) {
    if (::renameat(folder, name, AT_FDCWD, (trash / name).c_str()) == 0) return std::error_code();
    return std::error_code(errno, std::system_category());
  };
  return calls;
}

// The same commands on a volume whose files keep their ids, where a capture's new id is its file's own.
class FileIdCommands : public FileOpsCommands {
 protected:
  FileIdCommands() : FileOpsCommands(fs::temp_directory_path()) {}
};

// The system's calls, with `swap` run once just after the act: the first rename (without replacing) or folder made
// whose target holds `act`; with `then_open`, before the first open of that path after it (the folder's sync).
platform::FileCalls swapping_after(const std::string& act, const std::string& then_open,
                                   const std::function<void()>& swap) {
  platform::FileCalls calls = platform::system_file_calls();
  auto acted = std::make_shared<bool>(false), swapped = std::make_shared<bool>(false);
  const auto after = [=](const char* target) {
    if (*acted || std::string(target).find(act) == std::string::npos) return;
    *acted = true;
    if (then_open.empty()) {
      *swapped = true;
      swap();
    }
  };
  calls.rename_no_replace = [after](const char* from, const char* to) {
    const int done = platform::system_file_calls().rename_no_replace(from, to);
    if (done == 0) after(to);
    return done;
  };
  calls.mkdir = [after](const char* path, mode_t mode) {
    const int done = platform::system_file_calls().mkdir(path, mode);
    if (done == 0) after(path);
    return done;
  };
  calls.open = [=](const char* path, int flags, mode_t mode) {
    if (*acted && !*swapped && path == then_open) {
      *swapped = true;
      swap();
    }
    return platform::system_file_calls().open(path, flags, mode);
  };
  return calls;
}

// A folder given over to a link to a sibling project just after a capture moved into it, was renamed in it, or the
// folder itself was renamed or made: the new ids are read through the folder held, so each record follows its own
// file, none goes to a file the link leads to, and the sibling's captures and look keep theirs.
TEST_F(FileIdCommands, IdsAfterAnActAreReadThroughTheHeldFolder) {
  struct Case {
    std::string name;
    std::string folder;  // the folder swapped for a link to Other
    std::string act;     // what the act's target holds
    bool at_sync;        // swapped before the parent folder's sync that follows the act, not at once
    std::string moved;   // the capture that moves or is renamed, below the Glimbra folder
    std::string lands;   // where it lands, below the swapped folder's real one; empty: it does not move
    std::function<CommandResult(const std::string& id)> run;
  };
  const std::vector<Case> cases = {
      {"a move into a project", "Trips", "a.png", false, "a.png", "a.png",
       [&](const std::string& id) { return fileops::capture_move(*context, id, "Trips", {}); }},
      {"a rename", "Trips", "Beach.png", false, "Trips/t1.png", "Beach.png",
       [&](const std::string& id) { return fileops::capture_rename(*context, id, "Beach", {}); }},
      {"a project's rename", "Sea", "Sea", true, "Trips/t1.png", "t1.png",
       [&](const std::string&) {
         return fileops::project_update(*context, project_id("Trips"), "Sea", "star", "blue");
       }},
      {"a project made with a capture", "New", "a.png", false, "a.png", "a.png",
       [&](const std::string& id) { return fileops::project_create(*context, "New", "star", "blue", id); }},
      {"a project whose folder is swapped as it is made", "New", "New", false, "a.png", "",
       [&](const std::string& id) { return fileops::project_create(*context, "New", "star", "blue", id); }},
  };
  int number = 0;
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const fs::path glimbra_at = folder / ("case" + std::to_string(++number)) / "Glimbra";
    fs::create_directories(glimbra_at / "Trips");
    fs::create_directories(glimbra_at / "Other");
    for (const char* file : {"a.png", "Trips/t1.png", "Other/a.png", "Other/Beach.png", "Other/t1.png"}) {
      testing::write_file(glimbra_at / file, testing::png_file(2, 2));
    }
    ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra_at, true));
    const std::string root = glimbra_at.string();
    const std::string moved = fileops::capture_id_for_path(root, glimbra_at / one.moved);
    ASSERT_EQ(moved.substr(0, 1), "f");
    update_capture_metadata(*metadata.store, moved, [](CaptureMetadata& record) { record.notes = "mine"; });
    // The sibling's a.png has no records (as an outside file has none), its other captures have their own.
    std::map<std::string, std::string> others;
    for (const char* name : {"a.png", "Beach.png", "t1.png"}) {
      const std::string id = fileops::capture_id_for_path(root, glimbra_at / "Other" / name);
      if (name != std::string("a.png")) {
        update_capture_metadata(*metadata.store, id, [](CaptureMetadata& record) { record.notes = "own"; });
      }
      others[name] = id;
    }
    const std::string other_project = fileops::capture_id_for_path(root, glimbra_at / "Other");
    ASSERT_FALSE(set_project_appearance(*metadata.store, other_project, ProjectAppearance{"book", "teal"}));
    const fs::path swapped = glimbra_at / one.folder, real = glimbra_at / (one.folder + "-real");
    const auto swap = [&] {
      fs::rename(swapped, real);
      fs::create_directory_symlink(glimbra_at / "Other", swapped);
    };

    CommandResult result;
    {
      const platform::ScopedFileCalls calls(swapping_after(one.act, one.at_sync ? root : "", swap));
      result = one.run(moved);
    }
    ASSERT_TRUE(fs::is_symlink(swapped));
    for (const auto& [name, id] : others) {
      EXPECT_EQ(metadata_get(*metadata.store, id).notes, name == "a.png" ? "" : "own") << name;
    }
    EXPECT_EQ(project_appearances_snapshot(*metadata.store).at(other_project), (ProjectAppearance{"book", "teal"}));
    if (one.lands.empty()) {
      EXPECT_FALSE(result.ok);
      EXPECT_TRUE(fs::exists(glimbra_at / one.moved));
      EXPECT_EQ(metadata_get(*metadata.store, moved).notes, "mine");
      continue;
    }
    EXPECT_TRUE(result.ok) << result.error;
    const std::string now = fileops::capture_id_for_path(root, real / one.lands);
    EXPECT_EQ(metadata_get(*metadata.store, now).notes, "mine") << "the record follows its own file";
    if (one.folder != "Trips") {
      const ProjectLooks looks = project_appearances_snapshot(*metadata.store);
      const auto look = looks.find(fileops::capture_id_for_path(root, real));
      ASSERT_NE(look, looks.end());
      EXPECT_EQ(look->second, (ProjectAppearance{"star", "blue"}));
    }
  }
}

// A capture with a second name (a hard link) elsewhere in the library: one name has the file's id, the other a
// path id. Whichever name moves, each name keeps its own records, at the move and at the scans after it.
TEST_F(FileIdCommands, AMoveNeverHandsOneNamesRecordsToAnother) {
  for (const std::string moving : {"a.png", "Other/b.png"}) {
    SCOPED_TRACE(moving);
    const fs::path glimbra_at = folder / ("moving " + fs::path(moving).filename().string()) / "Glimbra";
    fs::create_directories(glimbra_at / "Trips");
    fs::create_directories(glimbra_at / "Other");
    testing::write_file(glimbra_at / "a.png", testing::png_file(2, 2));
    fs::create_hard_link(glimbra_at / "a.png", glimbra_at / "Other" / "b.png");
    ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra_at, false));
    const auto id_at = [&](const fs::path& path) {
      for (const index::Capture& capture : library::current_index_snapshot(handle->library())->captures) {
        if (capture.path == path.string()) return capture.id;
      }
      return std::string();
    };
    const fs::path staying = glimbra_at / (moving == "a.png" ? "Other/b.png" : "a.png");
    const std::string moved_id = id_at(glimbra_at / moving), staying_id = id_at(staying);
    ASSERT_NE(moved_id, staying_id);
    ASSERT_TRUE((moved_id[0] == 'f') != (staying_id[0] == 'f')) << "one name has the file id";
    update_capture_metadata(*metadata.store, moved_id, [](CaptureMetadata& record) { record.notes = "moved"; });
    update_capture_metadata(*metadata.store, staying_id, [](CaptureMetadata& record) { record.notes = "staying"; });

    const CommandResult result = fileops::capture_move(*context, moved_id, "Trips", {});
    ASSERT_TRUE(result.ok) << result.error;
    const fs::path now = glimbra_at / "Trips" / fs::path(moving).filename();
    for (int pass = 0; pass < 2; ++pass) {
      const uint64_t done = library::library_scans_completed(handle->library());
      library::request_rescan(handle->library(), pass == 1);
      ASSERT_TRUE(library::wait_for_scans(handle->library(), done + 1, testing::kPatience));
      EXPECT_EQ(metadata_get(*metadata.store, id_at(now)).notes, "moved");
      EXPECT_EQ(metadata_get(*metadata.store, id_at(staying)).notes, "staying");
    }
  }
}

// A volume that refuses the no-replace rename, with hard links or without them (exFAT through FUSE, many network
// and cloud mounts), and one whose plain rename will not replace any item either, as the file calls make them: a
// move into a project, a capture's rename and a project's rename work there and the records follow. A name another
// process takes just before the last step that can see it is never replaced: the move takes the next number, a
// rename says the name is taken.
TEST_F(FileOpsCommands, MovesAndRenamesWorkWhereTheVolumeRefusesTheFlagAndLinks) {
  const std::vector<testing::VolumeKind> volumes = {
      {"the flag refused, hard links", EINVAL, 0},
      {"the flag refused, no hard links", EINVAL, EPERM},
      {"the flag refused, no hard links, no rename onto a name", EINVAL, EPERM, EEXIST}};
  const auto replied = [](const std::string& name) { return Json{{"ok", true}, {"value", name}}.dump(); };
  const auto taken = [](const std::string& name) {
    return Json{{"ok", false}, {"error", "An item named \u201C" + name + "\u201D already exists in that location."}}
        .dump();
  };
  int round = 0;
  for (const testing::VolumeKind& volume : volumes) {
    for (const bool meanwhile : {false, true}) {
      SCOPED_TRACE(volume.name + (meanwhile ? ", every name taken meanwhile" : ""));
      const fs::path glimbra_at = folder / ("round" + std::to_string(++round)) / "Glimbra";
      fs::create_directories(glimbra_at / "Trips");
      for (const char* file : {"a.png", "Trips/t1.png"})
        testing::write_file(glimbra_at / file, testing::png_file(2, 2));
      ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra_at, true));
      const std::string root = glimbra_at.string();
      const auto notes_at = [&](const fs::path& path) {
        return metadata_get(*metadata.store, fileops::capture_id_for_path(root, path)).notes;
      };
      const std::string a = fileops::capture_id_for_path(root, glimbra_at / "a.png");
      const std::string t1 = fileops::capture_id_for_path(root, glimbra_at / "Trips" / "t1.png");
      update_capture_metadata(*metadata.store, a, [](CaptureMetadata& record) { record.notes = "a"; });
      update_capture_metadata(*metadata.store, t1, [](CaptureMetadata& record) { record.notes = "t1"; });
      // Runs the command on the volume; meanwhile, another process puts `taker` at the name the act's paths hold.
      const auto on_volume = [&](const std::string& name, const std::function<void()>& taker,
                                 const std::function<CommandResult()>& run) {
        const platform::ScopedFileCalls calls(
            testing::faulty_file_calls(testing::volume_faults(volume, meanwhile ? taker : nullptr, name)));
        return envelope(run());
      };

      EXPECT_EQ(on_volume(
                    "/a.png", [&] { testing::write_file(glimbra_at / "Trips" / "a.png", "another"); },
                    [&] { return fileops::capture_move(*context, a, "Trips", {}); }),
                replied(meanwhile ? "a 2.png" : "a.png"));
      const fs::path moved = glimbra_at / "Trips" / (meanwhile ? "a 2.png" : "a.png");
      EXPECT_EQ(testing::read_file(moved), testing::png_file(2, 2));
      EXPECT_EQ(notes_at(moved), "a");
      EXPECT_FALSE(fs::exists(glimbra_at / "a.png"));

      EXPECT_EQ(on_volume(
                    "/Beach.png", [&] { testing::write_file(glimbra_at / "Trips" / "Beach.png", "another"); },
                    [&] { return fileops::capture_rename(*context, t1, "Beach", {}); }),
                meanwhile ? taken("Beach.png") : replied("Beach.png"));
      const fs::path renamed = glimbra_at / "Trips" / (meanwhile ? "t1.png" : "Beach.png");
      EXPECT_EQ(testing::read_file(renamed), testing::png_file(2, 2));
      EXPECT_EQ(notes_at(renamed), "t1");

      EXPECT_EQ(on_volume(
                    "Glimbra/Sea",
                    [&] {
                      fs::create_directory(glimbra_at / "Sea");
                      testing::write_file(glimbra_at / "Sea" / "mine.png", "another");
                    },
                    [&] { return fileops::project_update(*context, project_id("Trips"), "Sea", "star", "blue"); }),
                meanwhile ? taken("Sea") : replied("Sea"));
      EXPECT_EQ(fs::exists(glimbra_at / "Trips"), meanwhile);
      EXPECT_EQ(testing::read_file(glimbra_at / (meanwhile ? "Trips" : "Sea") / renamed.filename()),
                testing::png_file(2, 2));
      if (meanwhile) {
        for (const fs::path& taker :
             {glimbra_at / "Trips" / "a.png", glimbra_at / "Trips" / "Beach.png", glimbra_at / "Sea" / "mine.png"}) {
          EXPECT_EQ(testing::read_file(taker), "another") << taker;
        }
      }
    }
  }
}

// A project folder given over to a link to a folder outside the Glimbra folder, through the file calls, so the
// swap lands between the command's check and its act: nothing outside changes.
TEST_F(FileOpsCommands, AProjectSwappedForALinkLeavesEverythingOutsideAsItWas) {
  // The picture stays as the first scan made it, which is what a command that raced the swap would see.
  handle->stop();
  ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
  const std::string trips = project_id("Trips"), a = id_of("a.png");
  const std::map<std::string, std::string> bytes = {{"t1.png", testing::read_file(glimbra / "Trips" / "t1.png")},
                                                    {"t2.png", testing::read_file(glimbra / "Trips" / "t2.png")}};
  testing::TempFolder outside_folder;
  const fs::path& outside = outside_folder.path();
  for (const char* name : {"t1.png", "t2.png", "a.png", "mine.png"}) {
    testing::write_file(outside / name, std::string("outside ") + name);
  }
  const auto outside_before = files_in(outside);
  const auto swap = [&] {
    fs::rename(glimbra / "Trips", glimbra / "Trips-real");
    fs::create_directory_symlink(outside, glimbra / "Trips");
  };
  const std::string missing =
      "That Project can no longer be found. It may have been renamed or removed outside Glimbra Pro.";
  struct Case {
    std::string name;
    testing::FileFault swap_at;
    std::function<CommandResult()> run;
    std::string reply;
  };
  const std::vector<Case> cases = {
      {"a delete, swapped before the folder is held",
       testing::acting(testing::FileCall::open, 1, "Glimbra/Trips", swap),
       [&] { return fileops::project_delete(*context, trips, true); }, R"({"ok":false,"error":")" + missing + R"("})"},
      {"a rename", testing::acting(testing::FileCall::rename_no_replace, 1, "Glimbra/Trips", swap),
       [&] { return fileops::project_update(*context, trips, "Sea", "star", "blue"); },
       R"({"ok":false,"error":")" + missing + R"("})"},
      {"a move into the project", testing::acting(testing::FileCall::rename_no_replace, 1, "a.png", swap),
       [&] { return fileops::capture_move(*context, a, "Trips", {}); }, R"({"ok":true,"value":"a.png"})"},
      {"a delete keeping the captures, swapped before they move",
       testing::acting(testing::FileCall::rename_no_replace, 1, "/proc/self/fd/", swap),
       [&] { return fileops::project_delete(*context, trips, true); }, R"({"ok":false,"error":")" + missing + R"("})"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    CommandResult result;
    {
      const platform::ScopedFileCalls faults(testing::faulty_file_calls({one.swap_at}));
      result = one.run();
    }
    EXPECT_EQ(envelope(result), one.reply);
    EXPECT_EQ(files_in(outside), outside_before);
    ASSERT_TRUE(fs::is_symlink(glimbra / "Trips"));
    EXPECT_FALSE(fs::exists(glimbra / "Sea"));
    fs::remove(glimbra / "Trips");
    fs::rename(glimbra / "Trips-real", glimbra / "Trips");
  }
  // The move landed in the folder the scan saw; the delete took its first capture (in the scan's order, which
  // the test does not fix) out of it through the held folder, then stopped at the link.
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / "a.png"));
  const bool t1_first = fs::exists(glimbra / "t1.png");
  const std::string first = t1_first ? "t1.png" : "t2.png", second = t1_first ? "t2.png" : "t1.png";
  EXPECT_EQ(testing::read_file(glimbra / first), bytes.at(first));
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / second));
  EXPECT_FALSE(fs::exists(glimbra / second));
}

// A project folder caught midway through a swap for a link as it is renamed: its name holds nothing for that moment,
// so the rename finds no folder. That is said as a project gone, never as the bare system error, and nothing moves.
TEST_F(FileOpsCommands, AProjectRenameThatFindsItsFolderGoneSaysTheProjectIsGone) {
  const std::string trips = project_id("Trips"), t1 = id_of("Trips/t1.png");
  update_capture_metadata(*metadata.store, t1, [](CaptureMetadata& record) { record.notes = "mine"; });
  CommandResult result;
  {
    const platform::ScopedFileCalls faults(
        testing::faulty_file_calls({testing::acting(testing::FileCall::rename_no_replace, 1, "Glimbra/Trips",
                                                    [&] { fs::rename(glimbra / "Trips", glimbra / "Trips-real"); })}));
    result = fileops::project_update(*context, trips, "Sea", "star", "blue");
  }
  EXPECT_EQ(envelope(result), Json({{"ok", false},
                                    {"error",
                                     "That Project can no longer be found. It may have been renamed or removed outside "
                                     "Glimbra Pro."}})
                                  .dump());
  EXPECT_FALSE(fs::exists(glimbra / "Sea"));
  EXPECT_TRUE(fs::exists(glimbra / "Trips-real" / "t1.png"));
  EXPECT_TRUE(renames.empty());
  EXPECT_EQ(metadata_get(*metadata.store, t1).notes, "mine");
  EXPECT_EQ(work.load(), 0u);
}

// Capture work in a project folder given over to a link to a folder outside the Glimbra folder, the swap landing
// before the command or, through the file calls, between its check and its act: each file is reached through its
// folder held, or checked as its own turn comes, so no outside file is renamed, moved in or sent to the Trash, and
// none takes a capture's records.
TEST_F(FileOpsCommands, CaptureWorkInAProjectSwappedForALinkStaysInside) {
  // The picture stays as the first scan made it, which is what a command that raced the swap would see.
  handle->stop();
  ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
  const std::string a = id_of("a.png"), t1 = id_of("Trips/t1.png"), t2 = id_of("Trips/t2.png");
  const std::string capture = testing::png_file(2, 2);
  const fs::path trips = glimbra / "Trips", real = glimbra / "Trips-real", trash = folder / "Trash";
  // On the volume of the test's Trash, which takes what it gets by a rename.
  testing::TempFolder outside_folder{testing::kMemoryVolume};
  const fs::path& outside = outside_folder.path();
  for (const char* name : {"t1.png", "t2.png"}) testing::write_file(outside / name, std::string("outside ") + name);
  const auto outside_before = files_in(outside);
  const auto swap = [&] {
    fs::rename(trips, real);
    fs::create_directory_symlink(outside, trips);
  };
  const auto gone = [](const std::string& name) {
    return "\u201C" + name + "\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.";
  };
  const auto replied = [](const Json& value) { return Json{{"ok", true}, {"value", value}}.dump(); };
  struct Case {
    std::string name;
    std::optional<testing::FileFault> swap_at;  // none: swapped before the command
    std::function<CommandResult()> run;
    std::string reply;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"a rename, swapped before it", std::nullopt, [&] { return fileops::capture_rename(*context, t1, "Beach", {}); },
       Json{{"ok", false}, {"error", gone("t1.png")}}.dump(), [&] { EXPECT_EQ(files_in(real).count("t1.png"), 1u); }},
      {"a rename, swapped as it renames", testing::acting(testing::FileCall::rename_no_replace, 1, "t1.png", swap),
       [&] { return fileops::capture_rename(*context, t1, "Beach", {}); }, replied("Beach.png"),
       [&] {
         EXPECT_EQ(files_in(real), (std::map<std::string, std::string>{{"Beach.png", capture}, {"t2.png", capture}}));
       }},
      {"a batch move out, swapped as its first file moves",
       testing::acting(testing::FileCall::rename_no_replace, 1, "t1.png", swap),
       [&] {
         return fileops::captures_move(*context, {t1, t2}, std::nullopt, {});
       },
       replied(Json{{"moved", 1}, {"failures", Json::array({"\u201Ct2.png\u201D: " + gone("t2.png")})}}),
       [&] {
         EXPECT_EQ(testing::read_file(glimbra / "t1.png"), capture);
         EXPECT_FALSE(fs::exists(glimbra / "t2.png"));
         const std::string moved = fileops::capture_id_for_path(glimbra.string(), glimbra / "t1.png");
         EXPECT_EQ(metadata_get(*metadata.store, moved).tags, std::vector<std::string>{"trip"});
       }},
      {"a recycle, swapped as the capture before it goes", testing::acting(testing::FileCall::trash, 1, "a.png", swap),
       [&] {
         return fileops::captures_recycle(*context, {a, t1}, std::nullopt, {});
       },
       replied(Json{{"recycled", Json::array({a})},
                    {"failures", Json::array({"\u201Ct1.png\u201D: it can no longer be found"})}}),
       [&] {
         EXPECT_EQ(files_in(trash), (std::map<std::string, std::string>{{"a.png", capture}}));
         EXPECT_EQ(metadata_get(*metadata.store, t1).tags, std::vector<std::string>{"trip"});
       }},
      // The capture goes out of its held folder: a swap inside the Trash's own call sends the capture, not the
      // outside file of its name.
      {"a recycle, swapped inside the Trash's own call", testing::acting(testing::FileCall::trash, 1, "t1.png", swap),
       [&] { return fileops::captures_recycle(*context, {t1}, std::nullopt, {}); },
       replied(Json{{"recycled", Json::array({t1})}, {"failures", Json::array()}}),
       [&] {
         EXPECT_EQ(files_in(trash), (std::map<std::string, std::string>{{"t1.png", capture}}));
         EXPECT_EQ(files_in(real), (std::map<std::string, std::string>{{"t2.png", capture}}));
       }},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    // The folder as the scan saw it, and the user's tags on the project's captures.
    for (const char* name : {"t1.png", "t2.png"}) fs::remove(glimbra / name);
    fs::remove_all(trips);
    fs::remove_all(real);
    fs::remove_all(trash);
    fs::create_directories(trash);
    fs::create_directories(trips);
    for (const char* file : {"a.png", "Trips/t1.png", "Trips/t2.png"}) testing::write_file(glimbra / file, capture);
    ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra, true));
    for (const std::string& id : {t1, t2}) {
      update_capture_metadata(*metadata.store, id, [](CaptureMetadata& record) { record.tags = {"trip"}; });
    }
    for (const char* name : {"t1.png", "t2.png"}) testing::write_file(outside / name, std::string("outside ") + name);
    if (!one.swap_at) swap();

    CommandResult result;
    {
      std::vector<testing::FileFault> faults;
      if (one.swap_at) faults.push_back(*one.swap_at);
      const platform::ScopedFileCalls calls(testing::faulty_file_calls(faults, calls_with_trash(trash)));
      result = one.run();
    }
    EXPECT_EQ(envelope(result), one.reply);
    ASSERT_TRUE(fs::is_symlink(trips));
    EXPECT_EQ(files_in(outside), outside_before);
    one.check();
    fs::remove(trips);
  }
}

// A capture that comes into a project's folder after it was found empty and before it goes to the Trash is kept.
TEST_F(FileOpsCommands, ACaptureArrivingAsTheProjectGoesToTheTrashIsKept) {
  const fs::path trash = folder / "Trash";
  const std::string late = testing::png_file(3, 3);
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keeping the captures" : "recycling the captures");
    fs::remove_all(trash);
    fs::create_directories(trash);
    fs::create_directories(glimbra / "Trips");
    for (const char* name : {"t1.png", "t2.png"}) {
      if (!fs::exists(glimbra / "Trips" / name)) testing::write_file(glimbra / "Trips" / name, testing::png_file(2, 2));
      fs::remove(glimbra / name);
    }
    // A picture of this round's folder, which stays as the scan made it.
    ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra, true));

    // Without its captures the folder is the third item to go to the Trash, after them; with them, the first.
    const testing::FileFault arrive = testing::acting(testing::FileCall::trash, keep ? 1 : 3, "Glimbra/Trips", [&] {
      testing::write_file(glimbra / "Trips" / "late.png", late);
    });
    {
      const platform::ScopedFileCalls faults(testing::faulty_file_calls({arrive}, calls_with_trash(trash)));
      EXPECT_EQ(envelope(fileops::project_delete(*context, project_id("Trips"), keep)), R"({"ok":true,"value":null})");
    }
    EXPECT_FALSE(fs::exists(glimbra / "Trips"));
    EXPECT_EQ(testing::read_file(glimbra / "late.png"), late);
    ASSERT_TRUE(fs::is_directory(trash / "Trips"));
    EXPECT_TRUE(fs::is_empty(trash / "Trips"));
    fs::remove(glimbra / "late.png");
  }
}

// A deletion with recycling that stops half-way because the project's folder was renamed outside, or given over to a
// link, as a capture went: only the captures that went to the Trash lose their records. What is left of the folder
// is read through the folder held, so a link to a folder of other files put at its name as its last capture goes
// is neither listed as the project's nor sent to the Trash.
TEST_F(FileOpsCommands, ADeletionStoppedHalfWayForgetsOnlyWhatWentToTheTrash) {
  const fs::path trips = glimbra / "Trips", renamed = glimbra / "Trips renamed", trash = folder / "Trash";
  testing::TempFolder outside_folder{testing::kMemoryVolume};
  const fs::path& outside = outside_folder.path();
  for (const char* name : {"x.txt", "y.txt"}) testing::write_file(outside / name, name);
  const auto outside_before = files_in(outside);
  const auto rename_outside = [&] { fs::rename(trips, renamed); };
  const auto swap = [&] {
    fs::rename(trips, renamed);
    fs::create_directory_symlink(outside, trips);
  };
  const std::string missing =
      "That Project can no longer be found. It may have been renamed or removed outside Glimbra Pro.";
  struct Case {
    std::string name;
    int at_trash;  // the call to the Trash before which the folder changes
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"renamed outside as the first capture goes", 1, rename_outside},
      {"given over to a link as the first capture goes", 1, swap},
      {"given over to a link to a folder of other files as the last capture goes", 2, swap},
  };
  const std::string t1 = id_of("Trips/t1.png"), t2 = id_of("Trips/t2.png");
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    if (fs::is_symlink(trips)) fs::remove(trips);
    fs::remove_all(trips);
    fs::remove_all(renamed);
    fs::remove_all(trash);
    fs::create_directories(trash);
    fs::create_directories(trips);
    for (const char* name : {"t1.png", "t2.png"}) testing::write_file(trips / name, testing::png_file(2, 2));
    ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra, true));
    ASSERT_FALSE(edit_collections(*collections, [](std::vector<Collection>& list) -> std::optional<CollectionError> {
      list.clear();
      return std::nullopt;
    }));
    collect({t1, t2});
    for (const std::string& id : {t1, t2}) {
      update_capture_metadata(*metadata.store, id, [](CaptureMetadata& record) { record.tags = {"trip"}; });
    }

    CommandResult result;
    {
      const platform::ScopedFileCalls calls(testing::faulty_file_calls(
          {testing::acting(testing::FileCall::trash, one.at_trash, "Trips", one.change)}, calls_with_trash(trash)));
      result = fileops::project_delete(*context, project_id("Trips"), false);
    }
    EXPECT_EQ(envelope(result), Json({{"ok", false}, {"error", missing}}).dump());
    const auto trashed = files_in(trash);
    EXPECT_EQ(trashed.size(), static_cast<std::size_t>(one.at_trash));
    for (const auto& [id, name] : {std::pair{t1, "t1.png"}, std::pair{t2, "t2.png"}}) {
      const bool gone = trashed.count(name) == 1;
      EXPECT_EQ(metadata_get(*metadata.store, id).tags,
                gone ? std::vector<std::string>{} : std::vector<std::string>{"trip"})
          << name;
      const auto listed = members();
      EXPECT_EQ(std::count(listed.begin(), listed.end(), id), gone ? 0 : 1) << name;
    }
    EXPECT_EQ(files_in(outside), outside_before);
    EXPECT_TRUE(fs::is_directory(renamed));
  }
}

// In a batch recycle, what another program puts at a capture's name, before the batch or while an earlier capture
// goes, is not the capture: it fails as gone and stays, with the capture's records; the others go.
TEST_F(FileOpsCommands, ABatchRecycleSendsNothingButTheCapturesThemselves) {
  const fs::path trash = folder / "Trash", b_path = glimbra / "b.png";
  testing::TempFolder outside_folder{testing::kMemoryVolume};
  const fs::path& outside = outside_folder.path();
  testing::write_file(outside / "outside.png", "outside");
  const std::string a = id_of("a.png"), b = id_of("b.png"), c = id_of("c.png");
  struct Case {
    std::string name;
    std::function<void()> put;  // at b's name, the capture itself put aside
    bool at_turn;               // while a goes, else before the batch
    std::function<bool()> still_there;
  };
  const auto kind = [&](fs::file_type type) { return [&, type] { return fs::symlink_status(b_path).type() == type; }; };
  const std::vector<Case> cases = {
      {"a folder, as a goes", [&] { fs::create_directory(b_path); }, true, kind(fs::file_type::directory)},
      {"a FIFO, as a goes", [&] { ASSERT_EQ(::mkfifo(b_path.c_str(), 0600), 0); }, true, kind(fs::file_type::fifo)},
      {"a link to a file outside, as a goes", [&] { fs::create_symlink(outside / "outside.png", b_path); }, true,
       kind(fs::file_type::symlink)},
      {"another file, as a goes", [&] { testing::write_file(b_path, "another"); }, true,
       [&] { return testing::read_file(b_path) == "another"; }},
      {"a FIFO, before the batch", [&] { ASSERT_EQ(::mkfifo(b_path.c_str(), 0600), 0); }, false,
       kind(fs::file_type::fifo)},
      {"a link to a file outside, before the batch", [&] { fs::create_symlink(outside / "outside.png", b_path); },
       false, kind(fs::file_type::symlink)},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    fs::remove_all(trash);
    fs::create_directories(trash);
    fs::remove_all(b_path);
    fs::remove(outside / "b.png");
    for (const char* name : {"a.png", "b.png", "c.png"}) testing::write_file(glimbra / name, testing::png_file(2, 2));
    ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra, true));
    update_capture_metadata(*metadata.store, b, [](CaptureMetadata& record) { record.tags = {"kept"}; });
    const auto substitute = [&] {
      fs::rename(b_path, outside / "b.png");
      one.put();
    };
    if (!one.at_turn) substitute();

    CommandResult result;
    {
      std::vector<testing::FileFault> faults;
      if (one.at_turn) faults.push_back(testing::acting(testing::FileCall::trash, 1, "a.png", substitute));
      const platform::ScopedFileCalls calls(testing::faulty_file_calls(faults, calls_with_trash(trash)));
      result = fileops::captures_recycle(*context, {a, b, c}, std::nullopt, "menu");
    }
    EXPECT_EQ(
        envelope(result),
        Json({{"ok", true},
              {"value",
               {{"recycled", {a, c}}, {"failures", Json::array({"\u201Cb.png\u201D: it can no longer be found"})}}}})
            .dump());
    EXPECT_EQ(files_in(trash).size(), 2u);
    EXPECT_EQ(fs::exists(trash / "b.png") || fs::is_symlink(trash / "b.png"), false);
    EXPECT_TRUE(one.still_there());
    EXPECT_EQ(metadata_get(*metadata.store, b).tags, std::vector<std::string>{"kept"});
    EXPECT_EQ(testing::read_file(outside / "outside.png"), "outside");
  }
}

// A second command for a capture that this program has just moved or renamed (itself or its project), before its
// snapshot caught up, acts on the capture where it went, never on a new file another program wrote under its old
// name meanwhile.
TEST_F(FileOpsCommands, ACommandForACaptureJustMovedActsWhereItWent) {
  fs::create_directories(glimbra / "Sea");
  ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra, true));
  const std::string a = id_of("a.png"), original = testing::read_file(glimbra / "a.png");
  update_capture_metadata(*metadata.store, a, [](CaptureMetadata& record) { record.tags = {"mine"}; });
  const auto tags_of = [&](const fs::path& path) {
    return metadata_get(*metadata.store, fileops::capture_id_for_path(glimbra.string(), path)).tags;
  };

  ASSERT_EQ(envelope(fileops::capture_move(*context, a, "Trips", "menu")), R"({"ok":true,"value":"a.png"})");
  testing::write_file(glimbra / "a.png", "a new file under the old name");
  EXPECT_EQ(envelope(fileops::capture_move(*context, a, "Sea", "menu")), R"({"ok":true,"value":"a.png"})");
  EXPECT_EQ(testing::read_file(glimbra / "Sea" / "a.png"), original);
  EXPECT_EQ(tags_of(glimbra / "Sea" / "a.png"), std::vector<std::string>{"mine"});
  EXPECT_FALSE(fs::exists(glimbra / "Trips" / "a.png"));
  EXPECT_EQ(testing::read_file(glimbra / "a.png"), "a new file under the old name");
  EXPECT_EQ(tags_of(glimbra / "a.png"), std::vector<std::string>{});

  EXPECT_EQ(envelope(fileops::capture_rename(*context, a, "Beach", "menu")), R"({"ok":true,"value":"Beach.png"})");
  EXPECT_EQ(testing::read_file(glimbra / "Sea" / "Beach.png"), original);
  EXPECT_EQ(tags_of(glimbra / "Sea" / "Beach.png"), std::vector<std::string>{"mine"});
  EXPECT_EQ(envelope(fileops::capture_move(*context, a, std::nullopt, "menu")), R"({"ok":true,"value":"Beach.png"})");
  EXPECT_EQ(testing::read_file(glimbra / "Beach.png"), original);
  EXPECT_EQ(testing::read_file(glimbra / "a.png"), "a new file under the old name");

  // The captures of a project renamed are found below its new name.
  const std::string t1 = id_of("Trips/t1.png");
  ASSERT_EQ(envelope(fileops::project_update(*context, project_id("Trips"), "Journeys", "star", "blue")),
            R"({"ok":true,"value":"Journeys"})");
  EXPECT_EQ(envelope(fileops::capture_rename(*context, t1, "First", "menu")), R"({"ok":true,"value":"First.png"})");
  EXPECT_TRUE(fs::exists(glimbra / "Journeys" / "First.png"));
}

// A file another program put at a capture's name, as a command for the capture began, is not the capture: every
// command that acts on the capture refuses it, and the capture's records stay where they were.
TEST_F(FileOpsCommands, AFilePutAtACapturesNameIsNotTheCapture) {
  fs::create_directories(glimbra / "Sea");
  const fs::path t1_path = glimbra / "Trips" / "t1.png", trash = folder / "Trash";
  fs::create_directories(trash);
  testing::TempFolder aside{testing::kMemoryVolume};
  const std::string gone =
      "\u201Ct1.png\u201D can no longer be found. It may have been moved or deleted outside Glimbra Pro.";
  std::vector<fs::path> opened;
  context->opener.open_path = [&](const fs::path& path) {
    opened.push_back(path);
    return std::optional<std::string>();
  };
  const auto drag = [&](const std::vector<fs::path>& files) {
    opened.insert(opened.end(), files.begin(), files.end());
    return fileops::DragOutcome{fileops::DragOutcome::Kind::finished, {}};
  };
  struct Case {
    std::string name;
    std::optional<testing::FileFault> at;  // the call before which the file is put; none: before the command
    std::function<CommandResult(const std::string& id)> run;
    Json reply;
  };
  const auto opening = [](const std::string& folder) {
    return testing::acting(testing::FileCall::open, 1, folder, {});
  };
  const std::vector<Case> cases = {
      {"a move",
       opening("Glimbra/Sea"),
       [&](const std::string& id) { return fileops::capture_move(*context, id, "Sea", "menu"); },
       {{"ok", false}, {"error", gone}}},
      {"a batch move",
       opening("Glimbra/Sea"),
       [&](const std::string& id) { return fileops::captures_move(*context, {id}, "Sea", "menu"); },
       {{"ok", true}, {"value", {{"moved", 0}, {"failures", {"\u201Ct1.png\u201D: " + gone}}}}}},
      {"a rename",
       opening("Glimbra"),
       [&](const std::string& id) { return fileops::capture_rename(*context, id, "Beach", "menu"); },
       {{"ok", false}, {"error", gone}}},
      {"a recycle",
       opening("Glimbra"),
       [&](const std::string& id) { return fileops::captures_recycle(*context, {id}, std::nullopt, "menu"); },
       {{"ok", true},
        {"value", {{"recycled", Json::array()}, {"failures", {"\u201Ct1.png\u201D: it can no longer be found"}}}}}},
      {"an opening",
       std::nullopt,
       [&](const std::string& id) { return fileops::capture_open(*context, id); },
       {{"ok", false}, {"error", gone}}},
      {"a drag out",
       std::nullopt,
       [&](const std::string& id) { return fileops::captures_drag_out(context->libraries, {id}, drag); },
       {{"ok", true}, {"value", {{"started", false}, {"problem", gone}, {"needsAction", false}}}}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    for (const char* name : {"Trips/t1.png", "Sea/t1.png", "Trips/Beach.png"}) fs::remove(glimbra / name);
    testing::write_file(t1_path, testing::png_file(2, 2));
    ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra, true));
    const std::string t1 = id_of("Trips/t1.png");
    update_capture_metadata(*metadata.store, t1, [](CaptureMetadata& record) { record.tags = {"trip"}; });
    const auto put = [&] {
      fs::rename(t1_path, aside.path() / "t1.png");
      testing::write_file(t1_path, "another program's file");
    };
    if (!one.at) put();
    opened.clear();

    CommandResult result;
    {
      std::vector<testing::FileFault> faults;
      if (one.at) {
        faults.push_back(*one.at);
        faults.back().action = put;
      }
      const platform::ScopedFileCalls calls(testing::faulty_file_calls(faults, calls_with_trash(trash)));
      result = one.run(t1);
    }
    EXPECT_TRUE(fs::is_empty(trash));
    EXPECT_EQ(envelope(result), Json(one.reply).dump());
    EXPECT_EQ(testing::read_file(t1_path), "another program's file");
    EXPECT_EQ(files_in(glimbra / "Sea"), (std::map<std::string, std::string>{}));
    EXPECT_EQ(opened, std::vector<fs::path>{});
    EXPECT_EQ(metadata_get(*metadata.store, t1).tags, std::vector<std::string>{"trip"});
  }
}

// A folder on the way that cannot be held for another reason than being gone gives the system's reason, not "can no
// longer be found".
TEST_F(FileOpsCommands, AFolderThatCannotBeHeldGivesTheSystemsReason) {
  handle->stop();
  ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
  const std::string a = id_of("a.png"), t1 = id_of("Trips/t1.png");
  struct Case {
    std::string name;
    testing::FileFault fault;
    std::function<CommandResult()> run;
    Json reply;
  };
  const std::vector<Case> cases = {
      {"a move into a project that may not be opened",
       testing::failing(testing::FileCall::open, 1, EACCES, "Glimbra/Trips"),
       [&] { return fileops::capture_move(*context, a, "Trips", "menu"); },
       {{"ok", false}, {"error", "Permission denied"}}},
      {"a rename whose folder may not be opened",
       testing::failing(testing::FileCall::open, 1, EACCES, "Glimbra"),
       [&] { return fileops::capture_rename(*context, t1, "Beach", "menu"); },
       {{"ok", false}, {"error", "Permission denied"}}},
      {"a recycle whose folder fails to open",
       testing::failing(testing::FileCall::open, 1, EIO, "Glimbra"),
       [&] { return fileops::captures_recycle(*context, {t1}, std::nullopt, "menu"); },
       {{"ok", true},
        {"value",
         {{"recycled", Json::array()},
          {"failures", {"\u201Ct1.png\u201D: the system reported an error: Input/output error"}}}}}},
      {"a deletion of a project that may not be opened",
       testing::failing(testing::FileCall::open, 1, EACCES, "Glimbra/Trips"),
       [&] { return fileops::project_delete(*context, project_id("Trips"), true); },
       {{"ok", false}, {"error", "Permission denied"}}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    CommandResult result;
    {
      const platform::ScopedFileCalls calls(testing::faulty_file_calls({one.fault}));
      result = one.run();
    }
    EXPECT_EQ(envelope(result), Json(one.reply).dump());
  }
  EXPECT_TRUE(fs::exists(glimbra / "a.png"));
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / "t1.png"));
}

TEST_F(FileOpsCommands, EachCommandHandsOverItsEventsAndLeavesNoFileWorkCounted) {
  const std::string capture_missing =
      "That capture can no longer be found. It may have been moved or deleted outside Glimbra Pro.";
  struct Case {
    std::string name;
    std::function<CommandResult()> run;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"move into a project by menu",
       [&] { return fileops::capture_move(*context, id_of("a.png"), "Trips", "menu"); },
       {R"({"name":"capture_organised","props":{"action":"moved_to_project","via":"menu"}} x1)"}},
      {"move into the Glimbra folder itself",
       [&] { return fileops::capture_move(*context, id_of("b.png"), {}, "menu"); },
       {}},
      {"move of an unknown capture",
       [&] { return fileops::capture_move(*context, "p0", "Trips", "menu"); },
       {R"({"name":"error_shown","props":{"area":"organise","code":"move_failed"}} x1)"}},
      {"several into a project, via something else",
       [&] {
         return fileops::captures_move(*context, {id_of("c.png"), "p0"}, "Trips", "mouse");
       },
       {R"({"name":"error_shown","props":{"area":"organise","code":"move_failed"}} x1)"}},
      {"rename to a refused name",
       [&] { return fileops::capture_rename(*context, id_of("b.png"), "", "inspector"); },
       {R"({"name":"error_shown","props":{"area":"organise","code":"rename_failed"}} x1)"}},
      {"rename",
       [&] { return fileops::capture_rename(*context, id_of("b.png"), "Beach", "keyboard"); },
       {R"({"name":"capture_organised","props":{"action":"renamed","via":"keyboard"}} x1)"}},
      {"recycle nothing", [&] { return fileops::captures_recycle(*context, {}, {}, "menu"); }, {}},
      {"recycle keeping a copy that is gone",
       [&] { return fileops::captures_recycle(*context, {"p0"}, "p1", "menu"); },
       {R"({"name":"error_shown","props":{"area":"organise","code":"recycle_failed"}} x1)"}},
      {"create a project",
       [&] { return fileops::project_create(*context, "Sea", "star", "blue", {}); },
       {R"({"name":"project_created","props":{"with_capture":false}} x1)"}},
      {"create a project with a name taken",
       [&] { return fileops::project_create(*context, "Trips", "star", "blue", {}); },
       {R"({"name":"error_shown","props":{"area":"organise","code":"project_create_failed"}} x1)"}},
      {"a new look for a project",
       [&] { return fileops::project_update(*context, project_id("Trips"), "Trips", "star", "blue"); },
       {R"({"name":"project_appearance_changed"} x1)"}},
      {"update an unknown project",
       [&] { return fileops::project_update(*context, "p0", "X", "star", "blue"); },
       {R"({"name":"error_shown","props":{"area":"organise","code":"other"}} x1)"}},
      {"delete an unknown project",
       [&] { return fileops::project_delete(*context, "p0", true); },
       {R"({"name":"error_shown","props":{"area":"organise","code":"project_delete_failed"}} x1)"}},
      {"open a capture that is gone", [&] { return fileops::capture_open(*context, "p0"); }, {}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    events.events.clear();
    const CommandResult result = one.run();
    EXPECT_EQ(events.texts(), one.events) << envelope(result);
    EXPECT_EQ(work.load(), 0u);
  }
}

TEST_F(FileOpsCommands, AMovedCaptureWhoseRecordsCannotFollowIsReportedAsMoved) {
  const std::string a = id_of("a.png"), c = id_of("c.png");
  update_capture_metadata(*metadata.store, a, [](CaptureMetadata& record) { record.notes = "kept"; });
  collect({a, c});
  const platform::ScopedFileCalls faults(
      testing::faulty_file_calls({testing::failing(testing::FileCall::open, 0, ENOSPC, "collections")}));

  const CommandResult one = fileops::capture_move(*context, a, "Trips", "menu");
  EXPECT_FALSE(one.ok);
  EXPECT_EQ(one.error.rfind("Your Collections could not be saved: ", 0), 0u) << one.error;
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / "a.png"));
  // Neither the record nor the membership follows the file: they stay together under the old id, where the
  // journal's entry finds them at the next start.
  const std::string moved = fileops::capture_id_for_path(glimbra.string(), glimbra / "Trips" / "a.png");
  EXPECT_EQ(metadata_get(*metadata.store, a).notes, "kept");
  EXPECT_TRUE(is_bare_record(metadata_get(*metadata.store, moved)));
  EXPECT_EQ(members(), (std::vector<std::string>{a, c}));
  EXPECT_EQ(events.texts(), (std::vector<std::string>{
                                R"({"name":"capture_organised","props":{"action":"moved_to_project","via":"menu"}} x1)",
                                R"({"name":"error_shown","props":{"area":"organise","code":"move_failed"}} x1)"}));

  const CommandResult many = fileops::captures_move(*context, {c}, "Trips", {});
  ASSERT_TRUE(many.ok);
  EXPECT_EQ(many.value["moved"], 1);
  ASSERT_EQ(many.value["failures"].size(), 1u);
  EXPECT_EQ(
      many.value["failures"][0].get<std::string>().rfind("\u201Cc.png\u201D: Your Collections could not be saved", 0),
      0u);
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / "c.png"));
}

// The captures' memberships follow a renamed project in one write of the collections; when that write fails, the
// look and the rules still follow, the failure is said, and the rename stays in the journal, so the next start
// carries the memberships.
TEST_F(FileOpsCommands, ARenamedProjectWhoseMembershipsCannotBeSavedHasThemCarriedAtTheNextStart) {
  const std::string trips = project_id("Trips"), t1 = id_of("Trips/t1.png"), t2 = id_of("Trips/t2.png");
  collect({t1, t2});
  const fs::path journal = folder / "store" / "move-journal.json";
  fileops::install_move_journal(std::make_shared<fileops::MoveJournal>(journal));
  {
    const platform::ScopedFileCalls faults(
        testing::faulty_file_calls({testing::failing(testing::FileCall::open, 1, ENOSPC, "collections")}));
    const CommandResult result = fileops::project_update(*context, trips, "Sea", "star", "blue");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error.rfind("Your Collections could not be saved: ", 0), 0u) << result.error;
  }
  fileops::install_move_journal(nullptr);
  EXPECT_TRUE(fs::exists(glimbra / "Sea" / "t1.png"));
  EXPECT_FALSE(fs::exists(glimbra / "Trips"));
  const std::string sea = fileops::capture_id_for_path(glimbra.string(), glimbra / "Sea");
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(renames[0].old_id, trips);
  EXPECT_EQ(renames[0].old_name, "Trips");
  EXPECT_EQ(renames[0].new_id, sea);
  EXPECT_EQ(renames[0].new_name, "Sea");
  EXPECT_EQ(project_appearances_snapshot(*metadata.store).at(sea), (ProjectAppearance{"star", "blue"}));
  EXPECT_EQ(members(), (std::vector<std::string>{t1, t2}));
  EXPECT_EQ(work.load(), 0u);

  MetadataStoreHandle restarted = open_metadata_store(folder / "store" / "library-metadata.json");
  CollectionsStore collections_restarted(folder / "store" / "collections.json");
  const fileops::JournalRecovery recovery = fileops::recover_moves(journal, *restarted.store, collections_restarted);
  EXPECT_EQ(recovery.problem, std::nullopt);
  EXPECT_EQ(recovery.renames_finished, 1u);
  std::vector<std::string> now;
  for (const Collection& collection : collections_snapshot(collections_restarted)) {
    for (const Member& member : collection.members) now.push_back(member.captureId);
  }
  std::sort(now.begin(), now.end());
  std::vector<std::string> carried = {fileops::capture_id_for_path(glimbra.string(), glimbra / "Sea" / "t1.png"),
                                      fileops::capture_id_for_path(glimbra.string(), glimbra / "Sea" / "t2.png")};
  std::sort(carried.begin(), carried.end());
  EXPECT_EQ(now, carried);
  release_metadata_saver(restarted);
}

// The commands over a Glimbra folder on the disk, whose Trash is a home Trash of the test's own, with a move journal
// in force: what the program does at a start before any command is the journal's recovery.
class HeldNames : public FileOpsCommands {
 protected:
  HeldNames() : FileOpsCommands(fs::temp_directory_path()) {}
  void SetUp() override {
    FileOpsCommands::SetUp();
    journal = folder / "store" / "move-journal.json";
    start();
  }
  void TearDown() override {
    fileops::install_move_journal(nullptr);
    FileOpsCommands::TearDown();
  }
  void start() {
    const fileops::JournalRecovery recovery = fileops::recover_moves(journal, *metadata.store, *collections);
    EXPECT_EQ(recovery.problem, std::nullopt);
    fileops::install_move_journal(std::make_shared<fileops::MoveJournal>(journal, recovery.left));
  }

  // A capture rename, a move into a project, a project rename and a recycle, each in a Glimbra folder of its own below
  // `base`, whose volume `volume` makes without the no-replace rename and without links (none for a volume that is
  // so), and whose Trash keeps its items in `trash_files`. Each ends, as a killed process does, at the rename onto the
  // empty item that holds its new name, as another program does nothing, writes into that item, or puts an empty item
  // of its own from before in its place. After a start the capture or project is where it was, whole, no empty item
  // of the step's stays (nor its record in the Trash), and the other program's item stays; tried again, the step
  // takes the name.
  void expect_no_held_name_after_a_start(const fs::path& base, const fs::path& trash_files,
                                         const std::vector<testing::FileFault>& volume) {
    struct Step {
      std::string name;
      fs::path held;  // the name the step holds, below the round's Glimbra folder or in the Trash's items
      bool folder;
      std::function<CommandResult(const std::string& a, const std::string& trips)> run;
      std::string reply;  // the name the step gives, tried again
    };
    struct Meanwhile {
      std::string name;
      std::function<void(const fs::path& held, bool folder)> act;  // none for nothing
      bool written;                                                // the item left at the name holds "another"
    };
    const std::vector<Meanwhile> others = {
        {"nothing else", {}, false},
        {"another program writes into the held item",
         [](const fs::path& held, bool folder) { testing::write_file(folder ? held / "mine.png" : held, "another"); },
         true},
        {"another program puts an empty item of its own from before in its place",
         [&](const fs::path& held, bool folder) {
           const fs::path made = held.parent_path() / "made-before";
           if (folder) {
             fs::create_directory(made);
           } else {
             testing::write_file(made, "");
           }
           // Both times given: exfat-fuse changes neither where one is to stay as it is.
           const timespec an_hour_ago{::time(nullptr) - 3600, 0};
           const timespec times[2] = {an_hour_ago, an_hour_ago};
           ASSERT_EQ(::utimensat(AT_FDCWD, made.c_str(), times, 0), 0);
           fs::rename(made, held);
         },
         false},
    };
    int round = 0;
    for (const Meanwhile& other : others) {
      for (const int step_number : {0, 1, 2, 3}) {
        const fs::path glimbra_at = base / ("round" + std::to_string(++round)) / "Glimbra";
        fs::create_directories(glimbra_at / "Trips");
        testing::write_file(glimbra_at / "a.png", testing::png_file(2, 2));
        testing::write_file(glimbra_at / "Trips" / "t1.png", testing::png_file(3, 3));
        ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra_at, true));
        const std::vector<Step> steps = {
            {"a capture rename", glimbra_at / "Beach.png", false,
             [&](const std::string& a, const std::string&) {
               return fileops::capture_rename(*context, a, "Beach", {});
             },
             "Beach.png"},
            {"a move into a project", glimbra_at / "Trips" / "a.png", false,
             [&](const std::string& a, const std::string&) { return fileops::capture_move(*context, a, "Trips", {}); },
             "a.png"},
            {"a project rename", glimbra_at / "Sea", true,
             [&](const std::string&, const std::string& trips) {
               return fileops::project_update(*context, trips, "Sea", "star", "blue");
             },
             "Sea"},
            {"a recycle", trash_files / "a.png", false,
             [&](const std::string& a, const std::string&) {
               return fileops::captures_recycle(*context, {a}, std::nullopt, {});
             },
             ""},
        };
        const Step& step = steps[static_cast<std::size_t>(step_number)];
        SCOPED_TRACE(step.name + "; " + other.name);
        fs::remove_all(trash_files.parent_path());
        std::string a;
        for (const index::Capture& capture : library::current_index_snapshot(handle->library())->captures) {
          if (capture.path == (glimbra_at / "a.png").string()) a = capture.id;
        }
        const std::string trips = project_id("Trips");
        ASSERT_FALSE(a.empty());
        testing::FileFault at_the_rename = testing::acting(testing::FileCall::rename, 1, "", [&] {
          if (other.act) other.act(step.held, step.folder);
        });
        at_the_rename.when = testing::naming(step.held);
        {
          const platform::ScopedFileCalls ending(
              testing::dying_file_calls_at(at_the_rename, testing::faulty_file_calls(volume)));
          step.run(a, trips);
        }
        ASSERT_TRUE(fs::exists(fs::symlink_status(step.held))) << "the step never held its name";

        start();
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_EQ(testing::read_file(glimbra_at / "a.png"), testing::png_file(2, 2));
        EXPECT_EQ(testing::read_file(glimbra_at / "Trips" / "t1.png"), testing::png_file(3, 3));
        const fs::path record = trash_files.parent_path() / "info" / "a.png.trashinfo";
        if (!other.act) {
          EXPECT_FALSE(fs::exists(fs::symlink_status(step.held))) << "an empty item of the step's stayed";
          EXPECT_FALSE(fs::exists(record));
          const CommandResult again = step.run(a, trips);
          ASSERT_TRUE(again.ok) << again.error;
          if (step.reply.empty()) {
            EXPECT_EQ(again.value["failures"], Json::array());
            EXPECT_EQ(testing::read_file(step.held), testing::png_file(2, 2));
          } else {
            EXPECT_EQ(again.value, step.reply);
          }
          continue;
        }
        ASSERT_TRUE(fs::exists(fs::symlink_status(step.held))) << "the other program's item went";
        if (other.written) {
          EXPECT_EQ(testing::read_file(step.folder ? step.held / "mine.png" : step.held), "another");
        } else {
          EXPECT_TRUE(fs::is_empty(step.held));
        }
        if (step.reply.empty()) EXPECT_TRUE(fs::exists(record)) << "the record of the item in the Trash went";
      }
    }
  }

  testing::ScopedEnv data_home{"XDG_DATA_HOME", (memory.path() / "data").string()};
  fs::path journal;
};

TEST_F(HeldNames, AnEmptyItemHoldingANameGoesAtTheNextStart) {
  expect_no_held_name_after_a_start(folder, folder / "data" / "Trash" / "files",
                                    testing::volume_faults({"the flag refused, no hard links", EINVAL, EPERM}));
}

// The same on an exFAT volume through FUSE, as a memory card or a USB stick is mounted: it has neither the no-replace
// rename nor links, keeps times in whole seconds or coarser, and numbers an item anew once it leaves the cache; the
// volume's own Trash folder takes what is recycled there.
TEST_F(HeldNames, AnEmptyItemHoldingANameGoesAtTheNextStartOnExfat) {
  const fs::path card = folder / "card";
  fs::create_directories(card);
  testing::ScopedMounts mounts;
  const std::string refused = mounts.exfat(folder / "card.img", card);
  if (!refused.empty()) GTEST_SKIP() << "no exFAT volume through FUSE here: " << refused;
  expect_no_held_name_after_a_start(card, card / (".Trash-" + std::to_string(::getuid())) / "files", {});
  // The library goes before its volume.
  reopen_library(glimbra, true);
}

TEST_F(FileOpsCommands, AStrandedCopyStopsTheNextMoveUntilItIsGone) {
  const std::string a = id_of("a.png");
  testing::write_file(folder / "copy.png", "the extra copy");
  update_capture_metadata(*metadata.store, a,
                          [&](CaptureMetadata& record) { record.strandedCopy = (folder / "copy.png").string(); });
  const CommandResult refused = fileops::capture_move(*context, a, "Trips", {});
  EXPECT_EQ(
      refused.error,
      "\u201Ca.png\u201D could not be moved: a copy was made in \u201C" + folder.filename().string() +
          "\u201D, but the original could not be removed and the copy could not be taken back, so both copies "
          "exist now. Glimbra Pro won\u2019t copy it again while both are there; remove one of them to carry on.");
  EXPECT_TRUE(fs::exists(glimbra / "a.png"));

  fs::remove(folder / "copy.png");
  EXPECT_EQ(envelope(fileops::capture_move(*context, a, "Trips", {})), R"({"ok":true,"value":"a.png"})");
  const std::string moved = fileops::capture_id_for_path(glimbra.string(), glimbra / "Trips" / "a.png");
  EXPECT_EQ(metadata_get(*metadata.store, moved).strandedCopy, "");
  EXPECT_EQ(metadata_get(*metadata.store, a).strandedCopy, "");
  // The id the records moved to is the one the next scan gives the file.
  EXPECT_TRUE(testing::wait_until([&] { return !id_of("Trips/a.png").empty(); }));
  EXPECT_EQ(id_of("Trips/a.png"), moved);
}

// A program still writing a capture in pieces, pausing between them, as the user moves the capture into a project,
// renames it or sends it to the Trash, on the Glimbra folder's volume and (but to the Trash) from a Screenshots folder
// on another: the command waits until the file has stood still for the quiet period, so the whole file goes once the
// program is done, and a file the program never stops writing stays where it is, whole, with a reply that says it is
// open in another app. Without that wait, a program that opens the file again by its name to append goes on in a new
// file at the old name, and neither is whole. The program writes a piece as the command first looks at the file, and
// then each time the command waits for a change.
TEST_F(FileOpsCommands, ACaptureStillBeingWrittenGoesWholeOrStaysWhole) {
  using Kind = testing::PieceWriter::Kind;
  testing::ScopedMounts mounts;
  const fs::path shots = folder / "Shots";
  fs::create_directories(shots);
  if (const int error = mounts.tmpfs(shots); error != 0) {
    GTEST_SKIP() << "mounting needs root (CAP_SYS_ADMIN): " << std::strerror(error);
  }
  const fileops::ScopedQuietPeriod period(std::chrono::milliseconds(50));
  const std::string bytes = testing::png_file(64, 48, {testing::text_chunk("Comment", std::string(64 << 10, 'w'))});
  struct Command {
    std::string name;
    std::function<CommandResult(const std::string& id)> move;
    std::function<std::string(const std::string& id)> moved;
    std::string refused;
    std::function<fs::path(const fs::path& file)> target;
    bool across = true;  // tried from another volume too
  };
  const auto into_trips = [&](const fs::path&) { return glimbra / "Trips" / "w.png"; };
  const fs::path trash = folder / "Trash";
  fs::create_directories(trash);
  const std::vector<Command> commands = {
      {"capture_move", [&](const std::string& id) { return fileops::capture_move(*context, id, "Trips", "menu"); },
       [](const std::string&) { return R"({"ok":true,"value":"w.png"})"; },
       "{\"ok\":false,\"error\":\"\u201Cw.png\u201D could not be moved: it is open in another app\"}", into_trips},
      {"captures_move", [&](const std::string& id) { return fileops::captures_move(*context, {id}, "Trips", "menu"); },
       [](const std::string&) { return R"({"ok":true,"value":{"moved":1,"failures":[]}})"; },
       "{\"ok\":true,\"value\":{\"moved\":0,\"failures\":[\"\u201Cw.png\u201D: it is open in another app\"]}}",
       into_trips},
      {"capture_rename", [&](const std::string& id) { return fileops::capture_rename(*context, id, "Beach", "menu"); },
       [](const std::string&) { return R"({"ok":true,"value":"Beach.png"})"; },
       "{\"ok\":false,\"error\":\"\u201Cw.png\u201D could not be renamed: it is open in another app\"}",
       [](const fs::path& file) { return file.parent_path() / "Beach.png"; }},
      {"captures_recycle",
       [&](const std::string& id) { return fileops::captures_recycle(*context, {id}, std::nullopt, "menu"); },
       [](const std::string& id) {
         return Json{{"ok", true}, {"value", {{"recycled", {id}}, {"failures", Json::array()}}}}.dump();
       },
       "{\"ok\":true,\"value\":{\"recycled\":[],\"failures\":[\"\u201Cw.png\u201D: it is open in another app\"]}}",
       [&](const fs::path&) { return trash / "w.png"; }, false},
  };
  std::shared_ptr<library::LibraryHandle> screenshots;
  context->libraries.screenshots = [&] { return screenshots; };
  for (const Kind kind : {Kind::reopens_to_append, Kind::keeps_it_open}) {
    for (const bool across : {false, true}) {
      for (const Command& command : commands) {
        if (across && !command.across) continue;
        for (const bool stops : {true, false}) {
          SCOPED_TRACE(command.name + (kind == Kind::keeps_it_open ? ", kept open" : ", opened for each piece") +
                       (across ? ", from another volume" : ", on one volume") +
                       (stops ? ", done while the command waits" : ", never done while it waits"));
          const fs::path file = (across ? shots : glimbra) / "w.png";
          testing::PieceWriter writer(file, bytes, stops ? 5 : 4096, kind);
          ASSERT_TRUE(writer.write_next());
          ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra, true));
          screenshots = library::LibraryHandle::start(shots.string(), true, [](const library::LibraryEvent&) {});
          ASSERT_TRUE(library::wait_for_scans(screenshots->library(), 1, testing::kPatience));
          screenshots->stop();
          ASSERT_TRUE(library::wait_library_stopped(screenshots->library(), testing::kPatience));
          const std::string id = testing::listed_id((across ? screenshots : handle)->library(), file);
          ASSERT_FALSE(id.empty());

          platform::FileCalls calls = testing::faulty_file_calls(
              {testing::acting(testing::FileCall::open, 1, "w.png", [&] { EXPECT_TRUE(writer.write_next()); })});
          calls.trash = calls_with_trash(trash).trash;
          calls.await_change = [&, system = calls.await_change](int fd, int timeout_ms) {
            if (!stops) system(fd, timeout_ms / 2);
            if (writer.done()) {
              system(fd, timeout_ms);
            } else {
              EXPECT_TRUE(writer.write_next());
            }
          };
          std::string reply;
          {
            const platform::ScopedFileCalls faults(calls);
            reply = envelope(command.move(id));
          }
          EXPECT_EQ(reply, stops ? command.moved(id) : command.refused);
          while (!writer.done()) ASSERT_TRUE(writer.write_next());
          const fs::path moved = command.target(file);
          if (stops) {
            EXPECT_FALSE(fs::exists(file));
            EXPECT_TRUE(testing::read_file(moved) == bytes) << moved << " holds " << fs::file_size(moved) << " bytes";
          } else {
            EXPECT_FALSE(fs::exists(moved));
            EXPECT_TRUE(testing::read_file(file) == bytes);
          }
          fs::remove(file);
          fs::remove(moved);
        }
      }
    }
  }
  screenshots.reset();
}

// A batch of captures, moved into a project or sent to the Trash, of which a few are still being written, first, in the
// middle or last: the captures that stood still go at once, whatever comes before them, and those still being written
// are waited for together, within one wait for the whole batch, each going whole as soon as it has stood still; one
// that never does stays where it is, whole, under its name, reported as open in another app. Each program writes a
// piece each time the command opens its file or waits for a change, so a file still being written never looks still,
// however slowly the machine runs.
TEST_F(FileOpsCommands, ABatchActsOnWhatStoodStillWhileOthersAreStillBeingWritten) {
  using Clock = std::chrono::steady_clock;
  using Kind = testing::PieceWriter::Kind;
  constexpr std::chrono::seconds kPeriod{1};
  const fileops::ScopedQuietPeriod period(kPeriod);
  const auto busy_wait = kPeriod * platform::kQuietPeriodsBeforeGivingUp;
  // Far less than the wait for a file still being written.
  constexpr std::chrono::seconds kAtOnce{4};
  constexpr std::size_t kCaptures = 30;
  const std::string bytes = testing::png_file(64, 48, {testing::text_chunk("Comment", std::string(64 << 10, 'w'))});
  struct Busy {
    std::size_t at;
    Kind kind;
    bool done;  // done once the move first looks at it, else never while the batch waits
  };
  struct Case {
    std::string name;
    std::vector<Busy> busy;
    bool recycled = false;  // sent to the Trash, else moved into Trips
  };
  const std::vector<Case> cases = {
      {"first, never done", {{0, Kind::keeps_it_open, false}}},
      {"in the middle, done as the move looks at it", {{14, Kind::reopens_to_append, true}}},
      {"last, never done", {{kCaptures - 1, Kind::reopens_to_append, false}}},
      {"first and middle never done, last done",
       {{0, Kind::reopens_to_append, false},
        {14, Kind::keeps_it_open, false},
        {kCaptures - 1, Kind::keeps_it_open, true}}},
      {"first done, middle never done", {{0, Kind::keeps_it_open, true}, {14, Kind::reopens_to_append, false}}},
      {"recycled, first done, last never done",
       {{0, Kind::reopens_to_append, true}, {kCaptures - 1, Kind::reopens_to_append, false}},
       true},
      {"recycled, in the middle, never done", {{14, Kind::keeps_it_open, false}}, true},
  };
  const fs::path trash = folder / "Trash";
  fs::create_directories(trash);
  const auto name_at = [](std::size_t i) { return std::string(i < 10 ? "c0" : "c") + std::to_string(i) + ".png"; };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    std::vector<std::unique_ptr<testing::PieceWriter>> writers(kCaptures);
    std::vector<testing::FileFault> faults;
    for (const Busy& busy : one.busy) {
      auto& writer = writers[busy.at];
      writer =
          std::make_unique<testing::PieceWriter>(glimbra / name_at(busy.at), bytes, busy.done ? 2 : 4096, busy.kind);
      ASSERT_TRUE(writer->write_next());
      faults.push_back(testing::acting(testing::FileCall::open, 0, name_at(busy.at),
                                       [&writer] { EXPECT_TRUE(writer->write_next()); }));
    }
    for (std::size_t i = 0; i < kCaptures; ++i) {
      if (!writers[i]) testing::write_file(glimbra / name_at(i), testing::png_file(2, 2));
    }
    ASSERT_NO_FATAL_FAILURE(reopen_library(glimbra, true));
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < kCaptures; ++i) {
      ids.push_back(id_of(name_at(i)));
      ASSERT_FALSE(ids.back().empty()) << name_at(i);
    }
    // Captures the scan saw stand still for the quiet period before the user moves them.
    const Clock::time_point scanned = Clock::now();
    ASSERT_TRUE(testing::wait_until([&] { return Clock::now() - scanned >= kPeriod; }));

    platform::FileCalls calls = testing::faulty_file_calls(faults);
    calls.await_change = [&, system = calls.await_change](int fd, int timeout_ms) {
      for (const auto& writer : writers) {
        if (writer) EXPECT_TRUE(writer->write_next());
      }
      system(fd, timeout_ms);
    };
    calls.trash = calls_with_trash(trash).trash;
    const platform::ScopedFileCalls scoped(calls);
    const fs::path target = one.recycled ? trash : glimbra / "Trips";
    const auto gone_there = [&](const std::vector<std::size_t>& which) {
      return std::all_of(which.begin(), which.end(), [&](std::size_t i) {
        return fs::exists(target / name_at(i)) && !fs::exists(glimbra / name_at(i));
      });
    };
    std::vector<std::size_t> settled, done, never_done;
    for (std::size_t i = 0; i < kCaptures; ++i) {
      const auto busy = std::find_if(one.busy.begin(), one.busy.end(), [&](const Busy& b) { return b.at == i; });
      (busy == one.busy.end() ? settled : busy->done ? done : never_done).push_back(i);
    }
    std::future<CommandResult> reply = std::async(std::launch::async, [&] {
      return one.recycled ? fileops::captures_recycle(*context, ids, std::nullopt, "menu")
                          : fileops::captures_move(*context, ids, "Trips", "menu");
    });
    const Clock::time_point at_once = Clock::now() + kAtOnce;
    const auto left = [&] { return std::chrono::ceil<std::chrono::milliseconds>(at_once - Clock::now()); };
    EXPECT_TRUE(testing::wait_until([&] { return gone_there(settled); }, left()))
        << "the captures that stood still waited for those still being written";
    EXPECT_TRUE(testing::wait_until([&] { return gone_there(done); }, left()))
        << "a capture done as the command looked at it waited for the others still being written";
    ASSERT_TRUE(testing::ready_in_time(reply, busy_wait + kAtOnce))
        << "the captures still being written were waited for one after the other";

    Json failures = Json::array();
    for (const std::size_t i : never_done) {
      failures.push_back("\u201C" + name_at(i) + "\u201D: it is open in another app");
    }
    Json recycled = Json::array();
    for (std::size_t i = 0; i < kCaptures; ++i) {
      if (std::find(never_done.begin(), never_done.end(), i) == never_done.end()) recycled.push_back(ids[i]);
    }
    const Json expected = one.recycled ? Json{{"recycled", recycled}, {"failures", failures}}
                                       : Json{{"moved", kCaptures - never_done.size()}, {"failures", failures}};
    EXPECT_EQ(envelope(reply.get()), Json({{"ok", true}, {"value", expected}}).dump());
    EXPECT_TRUE(gone_there(settled));
    for (const std::size_t i : done) EXPECT_TRUE(testing::read_file(target / name_at(i)) == bytes) << i;
    for (const std::size_t i : never_done) {
      while (!writers[i]->done()) ASSERT_TRUE(writers[i]->write_next());
      EXPECT_FALSE(fs::exists(target / name_at(i)));
      EXPECT_TRUE(testing::read_file(glimbra / name_at(i)) == bytes) << i;
    }
    for (std::size_t i = 0; i < kCaptures; ++i) {
      fs::remove(glimbra / name_at(i));
      fs::remove(target / name_at(i));
    }
  }
}

// A capture on another drive that another program still holds open for writing, though it stands still: the move
// copies and removes nothing, and says so as a move on one volume says it of a file still being written. Once the
// program has let go of it, the whole file moves.
TEST_F(FileIdCommands, ACaptureHeldOpenOnAnotherDriveIsOpenInAnotherApp) {
  testing::TempFolder shots{testing::kMemoryVolume};
  const fs::path file = shots.path() / "w.png";
  const std::string bytes = testing::png_file(64, 48, {testing::text_chunk("Comment", std::string(64 << 10, 'w'))});
  testing::PieceWriter writer(file, bytes, 2, testing::PieceWriter::Kind::keeps_it_open);
  ASSERT_TRUE(writer.write_next());
  std::shared_ptr<library::LibraryHandle> screenshots;
  context->libraries.screenshots = [&] { return screenshots; };
  const auto scan_shots = [&] {
    screenshots = library::LibraryHandle::start(shots.path().string(), true, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(screenshots->library(), 1, testing::kPatience));
    screenshots->stop();
    ASSERT_TRUE(library::wait_library_stopped(screenshots->library(), testing::kPatience));
  };
  ASSERT_NO_FATAL_FAILURE(scan_shots());
  const std::string id = testing::listed_id(screenshots->library(), file);
  ASSERT_FALSE(id.empty());
  EXPECT_EQ(envelope(fileops::capture_move(*context, id, "Trips", "menu")),
            "{\"ok\":false,\"error\":\"\u201Cw.png\u201D could not be moved: it is open in another app\"}");
  EXPECT_EQ(envelope(fileops::captures_move(*context, {id}, "Trips", "menu")),
            "{\"ok\":true,\"value\":{\"moved\":0,\"failures\":[\"\u201Cw.png\u201D: it is open in another app\"]}}");
  EXPECT_EQ(files_in(shots.path()), (std::map<std::string, std::string>{{"w.png", bytes.substr(0, bytes.size() / 2)}}));
  EXPECT_EQ(files_in(glimbra / "Trips").count("w.png"), 0u);
  for (const auto& entry : fs::directory_iterator(glimbra / "Trips")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }

  ASSERT_TRUE(writer.write_next());
  ASSERT_TRUE(writer.done());
  ASSERT_NO_FATAL_FAILURE(scan_shots());
  EXPECT_EQ(
      envelope(fileops::capture_move(*context, testing::listed_id(screenshots->library(), file), "Trips", "menu")),
      R"({"ok":true,"value":"w.png"})");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(testing::read_file(glimbra / "Trips" / "w.png") == bytes);
  screenshots.reset();
}

}  // namespace
}  // namespace glimbra
