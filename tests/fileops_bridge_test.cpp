// The capture and project commands through the program's test bridge, over a Glimbra folder on the disk and a
// Screenshots folder in memory (/dev/shm, another volume without a Trash): moves within and across volumes,
// renames, the order of the Trash's failure lines, project creation, renaming and deletion with their sentences;
// and renames in other case on an exFAT volume.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "fileops/quiet_period.h"
#include "support/bridge_process.h"
#include "support/capture_fixtures.h"
#include "support/piece_writer.h"
#include "support/program_folders.h"
#include "support/scoped_mounts.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using testing::BridgeProcess;

using testing::failure;
using testing::success;

const std::string kCaptureMissing =
    "That capture can no longer be found. It may have been moved or deleted outside Glimbra Pro.";
// The Screenshots folder of these tests lies on /dev/shm, a volume kept in memory.
const std::string kNoTrashInMemory =
    "it can\u2019t go to the Trash here (a drive kept in memory, which has no Trash), so Glimbra Pro didn\u2019t "
    "delete it";

class FileOpsBridge : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    screenshots_ = memory_.path();
    glimbra_ = root / "home" / "Glimbra";
    for (const char* folder : {"Trips", "Empty", "Mixed", "Many"}) fs::create_directories(glimbra_ / folder);
    const std::string png = testing::png_file(4, 3);
    for (const char* file : {"a.png", "b.png", "gone.png", "Trips/t.png", "Trips/a.png", "Mixed/m.png", "Many/k.png"}) {
      testing::write_file(glimbra_ / file, png);
    }
    testing::write_file(glimbra_ / "Mixed" / "notes.txt", "not a capture");
    for (const char* file : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
      testing::write_file(glimbra_ / "Many" / file, "x");
    testing::write_file(screenshots_ / "s.png", png);
    testing::write_file(screenshots_ / "s2.png", png);

    program_.emplace(GLIMBRA_BINARY, testing::fresh_folders(root));
    ASSERT_TRUE(program_->started());
    ASSERT_EQ(ipc("choose_glimbra_folder", {{"path", glimbra_.string()}})["ok"], true);
    ASSERT_EQ(ipc("screenshots_connect", {{"path", screenshots_.string()}})["ok"], true);
    ASSERT_EQ(ipc("library_open"), success(nullptr));
    ASSERT_FALSE(capture_id("a.png").empty());
    ASSERT_FALSE(capture_id("s.png").empty());
  }
  void TearDown() override {
    program_->post("/window/close");
    EXPECT_EQ(program_->wait_exit(), 0) << program_->error_output();
    TempFolderTest::TearDown();
  }

  Json ipc(const std::string& command, const Json& args = Json::object()) { return program_->ipc(command, args); }

  // The id of the capture at this path below the Glimbra folder (or at the Screenshots folder's top), once a
  // scan lists it; empty when none does within the tests' patience.
  std::string capture_id(const std::string& relative) {
    return testing::listed_capture_id(*program_, {(glimbra_ / relative).string(), (screenshots_ / relative).string()});
  }

  std::string project_id(const std::string& name) { return testing::project_id_named(*program_, name); }

  fs::path trash_files() const { return root / "data" / "Trash" / "files"; }

  testing::TempFolder memory_{testing::kMemoryVolume};
  fs::path glimbra_;
  fs::path screenshots_;
  std::optional<BridgeProcess> program_;
};

TEST_F(FileOpsBridge, CaptureCommandsTable) {
  struct Row {
    std::string name;
    std::string command;
    std::function<Json()> args;
    Json reply;
    std::vector<std::string> present;  // paths that exist afterwards ("shm:" for the Screenshots folder)
    std::vector<std::string> absent;
  };
  const auto id = [this](const std::string& path) { return capture_id(path); };
  const std::vector<Row> rows = {
      {"into a project",
       "capture_move",
       [&] {
         return Json{{"id", id("a.png")}, {"project", "Trips"}, {"via", "drag"}};
       },
       success("a 2.png"),
       {"Trips/a 2.png", "Trips/a.png"},
       {"a.png"}},
      {"a project's name in another case",
       "capture_move",
       [&] {
         return Json{{"id", id("b.png")}, {"project", "trips"}};
       },
       failure("The Project \u201Ctrips\u201D can no longer be found."),
       {"b.png"},
       {}},
      {"an unknown id",
       "capture_move",
       [&] {
         return Json{{"id", "p0000000000000000"}, {"project", nullptr}};
       },
       failure(kCaptureMissing),
       {},
       {}},
      {"from the Screenshots folder across volumes",
       "capture_move",
       [&] {
         return Json{{"id", id("s.png")}, {"project", nullptr}};
       },
       success("s.png"),
       {"s.png"},
       {"shm:s.png"}},
      {"into the folder it is in",
       "capture_move",
       [&] {
         return Json{{"id", id("b.png")}, {"project", nullptr}};
       },
       success("b.png"),
       {"b.png"},
       {}},
      {"rename keeping the extension",
       "capture_rename",
       [&] {
         return Json{{"id", id("b.png")}, {"name", " Beach.PNG "}};
       },
       success("Beach.png"),
       {"Beach.png"},
       {"b.png"}},
      {"rename onto another capture",
       "capture_rename",
       [&] {
         return Json{{"id", id("Beach.png")}, {"name", "s"}};
       },
       failure("An item named \u201Cs.png\u201D already exists in that location."),
       {"Beach.png", "s.png"},
       {}},
      {"rename to a refused name",
       "capture_rename",
       [&] {
         return Json{{"id", id("Beach.png")}, {"name", "a/b"}};
       },
       failure("Please enter a name without any of these characters: \\ / : * ? \" < > |"),
       {"Beach.png"},
       {}},
      {"several, with an id twice and one unknown",
       "captures_move",
       [&] {
         const std::string beach = id("Beach.png");
         return Json{{"ids", {beach, "p0000000000000000", beach, id("s2.png")}}, {"project", "Trips"}};
       },
       success({{"moved", 2}, {"failures", {"1 capture no longer in the Glimbra folder"}}}),
       {"Trips/Beach.png", "Trips/s2.png"},
       {"Beach.png", "shm:s2.png"}},
      {"several into a project that is gone",
       "captures_move",
       [&] {
         return Json{{"ids", Json::array()}, {"project", "Nowhere"}};
       },
       failure("The Project \u201CNowhere\u201D can no longer be found."),
       {},
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ipc(row.command, row.args()), row.reply);
    const auto where = [this](const std::string& path) {
      return path.rfind("shm:", 0) == 0 ? screenshots_ / path.substr(4) : glimbra_ / path;
    };
    for (const std::string& path : row.present) EXPECT_TRUE(fs::exists(where(path))) << path;
    for (const std::string& path : row.absent) EXPECT_FALSE(fs::exists(where(path))) << path;
    // The libraries catch up with the disk.
    for (const std::string& path : row.present) {
      if (path.rfind("shm:", 0) != 0) {
        EXPECT_FALSE(capture_id(path).empty()) << path;
      }
    }
  }
}

TEST_F(FileOpsBridge, RecycleFailureLinesComeInTheirOrder) {
  const std::string a = capture_id("a.png"), gone = capture_id("gone.png"), shot = capture_id("s.png");
  fs::remove(glimbra_ / "gone.png");
  const Json reply = ipc("captures_recycle", {{"ids", {shot, "p0000000000000000", a, gone, a}}, {"via", "menu"}});
  EXPECT_EQ(reply,
            success({{"recycled", {a}},
                     {"failures",
                      {"\u201Cgone.png\u201D: it can no longer be found", "\u201Cs.png\u201D: " + kNoTrashInMemory,
                       "1 capture no longer in the Glimbra folder"}}}));
  EXPECT_TRUE(fs::exists(trash_files() / "a.png"));
  EXPECT_TRUE(fs::exists(screenshots_ / "s.png"));

  // The copy to keep must be another capture that is still there.
  const std::string b = capture_id("b.png");
  const std::string keeper_gone =
      "The copy you chose to keep is no longer in your Glimbra folder, so nothing was moved to the Trash.";
  EXPECT_EQ(ipc("captures_recycle", {{"ids", {b}}, {"keep", b}}), failure(keeper_gone));
  EXPECT_EQ(ipc("captures_recycle", {{"ids", {b}}, {"keep", "p0000000000000000"}}), failure(keeper_gone));
  EXPECT_TRUE(fs::exists(glimbra_ / "b.png"));
  // Nor does an extra go that no duplicate check has found to be a copy of the one kept.
  EXPECT_EQ(
      ipc("captures_recycle", {{"ids", {b}}, {"keep", capture_id("Trips/t.png")}}),
      success({{"recycled", Json::array()},
               {"failures",
                {"\u201Cb.png\u201D: it no longer matches the copy you chose to keep, so Glimbra Pro kept it"}}}));
  EXPECT_TRUE(fs::exists(glimbra_ / "b.png"));
}

TEST_F(FileOpsBridge, ProjectDeletionSentences) {
  EXPECT_EQ(ipc("project_unmanaged", {{"id", project_id("Mixed")}}), success({"notes.txt"}));
  fs::create_directories(glimbra_ / "Mixed" / "sub");
  testing::write_file(glimbra_ / "Mixed" / "sub" / "x.PDF.txt", "x");
  testing::write_file(glimbra_ / "Mixed" / "sub" / "y.PDF", "x");
  fs::create_symlink(glimbra_ / "a.png", glimbra_ / "Mixed" / "link.png");
  const Json unmanaged = ipc("project_unmanaged", {{"id", project_id("Mixed")}})["value"];
  std::vector<std::string> listed = unmanaged;
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"link.png", "notes.txt", "sub/x.PDF.txt"}));
  fs::remove_all(glimbra_ / "Mixed" / "sub");
  fs::remove(glimbra_ / "Mixed" / "link.png");

  EXPECT_EQ(
      ipc("project_delete", {{"id", project_id("Mixed")}, {"keepCaptures", true}}),
      success("1 capture moved to your Glimbra folder. \u201CMixed\u201D also contains 1 file Glimbra doesn\u2019t "
              "manage (notes.txt), so the folder was left in place."));
  EXPECT_TRUE(fs::exists(glimbra_ / "m.png"));
  EXPECT_TRUE(fs::exists(glimbra_ / "Mixed" / "notes.txt"));

  const Json many = ipc("project_delete", {{"id", project_id("Many")}, {"keepCaptures", false}});
  ASSERT_EQ(many["ok"], true) << many.dump();
  const std::string text = many["value"];
  const std::string lead =
      "1 capture moved to the Trash. \u201CMany\u201D also contains 5 files Glimbra "
      "doesn\u2019t manage (";
  ASSERT_EQ(text.rfind(lead, 0), 0u) << text;
  const std::string list = text.substr(lead.size(), text.find(')') - lead.size());
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), 2) << list;
  EXPECT_TRUE(text.ends_with("), so the folder was left in place.")) << text;
  EXPECT_TRUE(fs::exists(trash_files() / "k.png"));

  const std::string empty = project_id("Empty");
  ASSERT_EQ(ipc("project_update", {{"id", empty}, {"name", "Empty"}, {"icon", "star"}, {"color", "blue"}}),
            success("Empty"));
  ASSERT_TRUE(ipc("project_appearances")["value"].contains(empty));
  EXPECT_EQ(ipc("project_delete", {{"id", empty}, {"keepCaptures", true}}), success(nullptr));
  EXPECT_TRUE(fs::exists(trash_files() / "Empty"));
  EXPECT_FALSE(ipc("project_appearances")["value"].contains(empty));

  EXPECT_EQ(ipc("project_delete", {{"id", project_id("Trips")}, {"keepCaptures", false}}), success(nullptr));
  EXPECT_TRUE(fs::exists(trash_files() / "Trips"));
  EXPECT_TRUE(fs::exists(trash_files() / "t.png"));

  const std::string by_id =
      "That Project can no longer be found. It may have been renamed or removed outside Glimbra Pro.";
  EXPECT_EQ(ipc("project_delete", {{"id", "p0000000000000000"}, {"keepCaptures", true}}), failure(by_id));
  EXPECT_EQ(ipc("project_unmanaged", {{"id", "p0000000000000000"}}), failure(by_id));
  EXPECT_EQ(ipc("project_reveal", {{"id", "p0000000000000000"}}), failure(by_id));
}

TEST_F(FileOpsBridge, ProjectsAreCreatedAndRenamedWithTheirCapturesAndLooks) {
  const std::string a = capture_id("a.png");
  ASSERT_EQ(ipc("metadata_set", {{"id", a}, {"metadata", {{"notes", "follows the file"}}}})["ok"], true);

  const Json created =
      ipc("project_create", {{"name", " Beach. "}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", a}});
  ASSERT_EQ(created["ok"], true) << created.dump();
  EXPECT_EQ(created["value"]["name"], "Beach");
  EXPECT_EQ(created["value"]["moveError"], nullptr);
  EXPECT_TRUE(fs::exists(glimbra_ / "Beach" / "a.png"));
  const std::string beach = created["value"]["id"];
  EXPECT_EQ(ipc("project_appearances")["value"][beach], (Json{{"icon", "star"}, {"color", "blue"}}));

  EXPECT_EQ(ipc("project_create", {{"name", "Beach.."}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", nullptr}}),
            failure("An item named \u201CBeach\u201D already exists in that location."));
  EXPECT_EQ(ipc("project_create", {{"name", ".."}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", nullptr}}),
            failure("Please enter a name."));
  EXPECT_EQ(ipc("project_create", {{"name", "../out"}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", nullptr}}),
            failure("Please enter a name without any of these characters: \\ / : * ? \" < > |"));
  const Json missing = ipc(
      "project_create", {{"name", "Later"}, {"icon", "star"}, {"color", "blue"}, {"moveCapture", "p0000000000000000"}});
  EXPECT_EQ(missing["value"]["moveError"],
            "\u201CLater\u201D was created, but the capture can no longer be found. It may have been moved or deleted "
            "outside Glimbra Pro.");

  // The scan lists the new project before it can be renamed.
  std::string listed;
  testing::wait_until([&] { return !(listed = project_id("Beach")).empty(); });
  ASSERT_EQ(listed, beach);
  EXPECT_EQ(ipc("project_update", {{"id", beach}, {"name", "Trips"}, {"icon", "star"}, {"color", "blue"}}),
            failure("An item named \u201CTrips\u201D already exists in that location."));
  EXPECT_EQ(ipc("project_update", {{"id", beach}, {"name", "Sea"}, {"icon", "heart"}, {"color", "pink"}}),
            success("Sea"));
  EXPECT_TRUE(fs::exists(glimbra_ / "Sea" / "a.png"));
  EXPECT_FALSE(fs::exists(glimbra_ / "Beach"));
  const std::string sea = capture_id("Sea/a.png");
  ASSERT_FALSE(sea.empty());
  EXPECT_EQ(ipc("metadata_all")["value"][sea]["notes"], "follows the file");
  Json looks = ipc("project_appearances")["value"];
  ASSERT_EQ(looks.size(), 2u) << looks.dump();  // Sea's and Later's
  EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), [](const Json& look) {
    return look == Json{{"icon", "heart"}, {"color", "pink"}};
  }));
}

// Another program writing a capture in pieces, one piece every tenth of a second, as a screenshot tool that saves
// slowly does: until it has written them all, or, told to finish, what is left at once.
class PacedWriter {
 public:
  PacedWriter(const fs::path& path, std::string bytes, std::size_t pieces, testing::PieceWriter::Kind kind)
      : writer_(path, std::move(bytes), pieces, kind) {
    EXPECT_TRUE(writer_.write_next());
    thread_ = std::thread([this] {
      while (!writer_.done() && !finish_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(writer_.write_next());
      }
      while (!writer_.done()) EXPECT_TRUE(writer_.write_next());
      writing_ = false;
    });
  }
  ~PacedWriter() { finish(); }
  PacedWriter(const PacedWriter&) = delete;
  PacedWriter& operator=(const PacedWriter&) = delete;

  bool writing() const { return writing_; }
  void finish() {
    finish_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  testing::PieceWriter writer_;
  std::atomic<bool> finish_{false}, writing_{true};
  std::thread thread_;
};

// Captures another program is still writing, in pieces, as the user sends them to the Trash: alone, in a batch with
// captures that stood still long since, or with their project. Each row's command is sent at once, all rows together.
// A capture whose program stops within the wait goes whole, once it has stood still; one whose program never stops
// stays whole at its name, with the reply that it is open in another app; either way, once the program has ended,
// everything it wrote stands whole in exactly one place, the Trash or the capture's name. The captures of a recycle
// that stood still go to the Trash at once, while the others are still being written (a deletion takes its project's
// captures one after the other, in the order the library lists them, and stops at the first it cannot send). Without
// the wait the Trash got the first pieces, and the next piece made a new, broken file at the old name.
TEST_F(FileOpsBridge, ACaptureStillBeingWrittenGoesToTheTrashWholeOrStaysWhole) {
  using Kind = testing::PieceWriter::Kind;
  struct Busy {
    Kind kind;
    bool stops;  // within the wait: after about six seconds of writing; else only once the reply has come
  };
  struct Row {
    std::string name;
    std::vector<std::optional<Busy>> captures;  // in the command's order; none for one that stood still long since
    bool project;                               // deleted with its project, which holds them all
  };
  const std::vector<Row> rows = {
      {"alone, its writer stops within the wait", {Busy{Kind::reopens_to_append, true}}, false},
      {"alone, its writer never stops", {Busy{Kind::reopens_to_append, false}}, false},
      {"a batch with one first whose writer stops within the wait, and one last whose writer never stops",
       {Busy{Kind::reopens_to_append, true}, std::nullopt, std::nullopt, std::nullopt,
        Busy{Kind::keeps_it_open, false}},
       false},
      {"a project deleted with its captures, the writer stopping within the wait",
       {std::nullopt, Busy{Kind::reopens_to_append, true}, std::nullopt},
       true},
      {"a project deleted with its only capture, whose writer never stops",
       {Busy{Kind::reopens_to_append, false}},
       true},
  };
  const std::string bytes = testing::png_file(64, 48, {testing::text_chunk("Comment", std::string(64 << 10, 'w'))});
  const auto project_of = [](std::size_t r) { return "P" + std::to_string(r); };
  const auto file_of = [&](std::size_t r, std::size_t k) {
    const std::string name = "r" + std::to_string(r) + "-" + std::to_string(k) + ".png";
    return rows[r].project ? fs::path(project_of(r)) / name : fs::path(name);
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].project) fs::create_directories(glimbra_ / project_of(r));
    for (std::size_t k = 0; k < rows[r].captures.size(); ++k) {
      if (!rows[r].captures[k]) testing::write_file(glimbra_ / file_of(r, k), testing::png_file(4, 3));
    }
  }
  std::vector<std::vector<std::string>> ids(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    ids[r].resize(rows[r].captures.size());
    for (std::size_t k = 0; k < rows[r].captures.size(); ++k) {
      if (!rows[r].captures[k]) ASSERT_FALSE((ids[r][k] = capture_id(file_of(r, k).string())).empty());
    }
  }
  // Listed by now, and standing still from here on.
  const auto settled_at = std::chrono::steady_clock::now();
  std::vector<std::vector<std::unique_ptr<PacedWriter>>> writers(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    writers[r].resize(rows[r].captures.size());
    for (std::size_t k = 0; k < rows[r].captures.size(); ++k) {
      if (const auto& busy = rows[r].captures[k]) {
        writers[r][k] =
            std::make_unique<PacedWriter>(glimbra_ / file_of(r, k), bytes, busy->stops ? 60 : 4096, busy->kind);
      }
    }
  }
  std::vector<std::string> projects(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t k = 0; k < rows[r].captures.size(); ++k) {
      if (rows[r].captures[k]) ASSERT_FALSE((ids[r][k] = capture_id(file_of(r, k).string())).empty());
    }
    if (rows[r].project) ASSERT_FALSE((projects[r] = project_id(project_of(r))).empty());
  }
  ASSERT_TRUE(
      testing::wait_until([&] { return std::chrono::steady_clock::now() - settled_at >= fileops::kQuietPeriod; }));

  std::vector<std::future<Json>> replies;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    replies.push_back(std::async(std::launch::async, [&, r] {
      return rows[r].project ? ipc("project_delete", {{"id", projects[r]}, {"keepCaptures", false}})
                             : ipc("captures_recycle", {{"ids", ids[r]}, {"via", "menu"}});
    }));
  }
  const auto in_trash = [&](std::size_t r, std::size_t k) {
    return fs::exists(trash_files() / file_of(r, k).filename()) && !fs::exists(glimbra_ / file_of(r, k));
  };
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].project) continue;
    SCOPED_TRACE(rows[r].name);
    const auto settled_in_trash = [&] {
      for (std::size_t k = 0; k < rows[r].captures.size(); ++k) {
        if (!rows[r].captures[k] && !in_trash(r, k)) return false;
      }
      return true;
    };
    const auto still_writing = [&] {
      return std::any_of(writers[r].begin(), writers[r].end(), [](const auto& w) { return w && w->writing(); });
    };
    ASSERT_TRUE(testing::wait_until([&] { return settled_in_trash() || !still_writing(); }));
    EXPECT_TRUE(settled_in_trash() && still_writing()) << "the captures that stood still waited for the others";
  }
  for (std::size_t r = 0; r < rows.size(); ++r) {
    SCOPED_TRACE(rows[r].name);
    ASSERT_TRUE(testing::ready_in_time(replies[r]));
    const Json reply = replies[r].get();
    Json recycled = Json::array(), failures = Json::array();
    std::string kept;
    for (std::size_t k = 0; k < rows[r].captures.size(); ++k) {
      const auto& busy = rows[r].captures[k];
      if (busy && !busy->stops) {
        kept = "\u201C" + file_of(r, k).filename().string() + "\u201D";
        failures.push_back(kept + ": it is open in another app");
      } else {
        recycled.push_back(ids[r][k]);
      }
    }
    if (!rows[r].project) {
      EXPECT_EQ(reply, success({{"recycled", recycled}, {"failures", failures}}));
    } else if (kept.empty()) {
      EXPECT_EQ(reply, success(nullptr));
      EXPECT_TRUE(fs::exists(trash_files() / project_of(r)));
    } else {
      // The deletion stops at its only capture, which it could not send to the Trash, and keeps the folder.
      EXPECT_EQ(reply, failure("\u201C" + project_of(r) + "\u201D was kept. 0 captures moved to the Trash, but " +
                               kept + " could not be: it is open in another app"));
      EXPECT_TRUE(fs::exists(glimbra_ / project_of(r)));
    }
    for (std::size_t k = 0; k < rows[r].captures.size(); ++k) {
      const auto& busy = rows[r].captures[k];
      if (!busy) {
        EXPECT_TRUE(in_trash(r, k)) << file_of(r, k);
        continue;
      }
      writers[r][k]->finish();
      const fs::path at_name = glimbra_ / file_of(r, k), trashed = trash_files() / file_of(r, k).filename();
      const fs::path& whole = busy->stops ? trashed : at_name;
      const fs::path& nothing = busy->stops ? at_name : trashed;
      EXPECT_TRUE(fs::exists(whole) && testing::read_file(whole) == bytes) << whole << " is not whole";
      EXPECT_FALSE(fs::exists(nothing)) << nothing;
    }
  }
}

// A Glimbra folder on an exFAT memory card or USB stick (through FUSE): case-insensitive, so a capture's or a
// project's new name that differs only in case is the item's own name, not one that another item has. The file
// and the folder take the new spelling, and the records follow.
class FileOpsOnACaseInsensitiveVolume : public testing::TempFolderTest {};

TEST_F(FileOpsOnACaseInsensitiveVolume, ARenameInOtherCaseIsTheItemsOwnName) {
  testing::ScopedMounts mounts;
  const fs::path card = root / "card";
  fs::create_directory(card);
  const std::string refused = mounts.exfat(root / "card.img", card);
  if (!refused.empty()) GTEST_SKIP() << "no exFAT volume through FUSE here: " << refused;
  const fs::path glimbra = card / "Glimbra";
  fs::create_directories(glimbra / "Proj1");
  const std::string png = testing::png_file(4, 3);
  for (const char* file : {"b.png", "c.png", "Proj1/p.png"}) testing::write_file(glimbra / file, png);
  {
    BridgeProcess program(GLIMBRA_BINARY, testing::fresh_folders(root));
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.ipc("choose_glimbra_folder", {{"path", glimbra.string()}})["ok"], true);
    ASSERT_EQ(program.ipc("library_open"), success(nullptr));
    const auto capture_id = [&](const std::string& relative) {
      return testing::listed_capture_id(program, {(glimbra / relative).string()});
    };
    const std::string b = capture_id("b.png");
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(program.ipc("metadata_set", {{"id", b}, {"metadata", {{"notes", "follows the file"}}}})["ok"], true);

    EXPECT_EQ(program.ipc("capture_rename", {{"id", b}, {"name", "B"}}), success("B.png"));
    EXPECT_EQ(program.ipc("capture_rename", {{"id", capture_id("c.png")}, {"name", "b"}}),
              failure("An item named \u201Cb.png\u201D already exists in that location."));
    std::string renamed;
    ASSERT_TRUE(testing::wait_until([&] { return !(renamed = capture_id("B.png")).empty(); }));
    EXPECT_EQ(program.ipc("metadata_all")["value"][renamed]["notes"], "follows the file");

    std::string project;
    ASSERT_TRUE(testing::wait_until([&] { return !(project = testing::project_id_named(program, "Proj1")).empty(); }));
    EXPECT_EQ(program.ipc("project_update", {{"id", project}, {"name", "proj1"}, {"icon", "star"}, {"color", "blue"}}),
              success("proj1"));
    program.post("/window/close");
    EXPECT_EQ(program.wait_exit(), 0) << program.error_output();
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(glimbra)) {
    names.push_back(entry.path().lexically_relative(glimbra).string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"B.png", "c.png", "proj1", "proj1/p.png"}));
}

// A file with a name in the Glimbra folder and another in the Screenshots folder (a hard link, both folders on one
// disk): two captures with ids of their own, each with its own records, before and after a restart; a rename, a move
// or a recycle of either acts on that name alone, and the other name keeps its records.
TEST(FileOpsAcrossTheFolders, EachNameOfAFileInBothFoldersIsACaptureOfItsOwn) {
  testing::TempFolder root;
  const fs::path glimbra = root.path() / "home" / "Glimbra", screenshots = root.path() / "home" / "Screenshots";
  fs::create_directories(glimbra / "P");
  fs::create_directories(screenshots);
  enum class Act { rename, move, recycle };
  struct Row {
    Act act;
    bool screenshots_name;  // the name acted on: the Screenshots folder's, else the Glimbra folder's
    std::string label;
    fs::path names[2];  // the Glimbra folder's, the Screenshots folder's
    std::string ids[2];
  };
  std::vector<Row> rows;
  for (const Act act : {Act::rename, Act::move, Act::recycle}) {
    for (const bool screenshots_name : {false, true}) {
      const std::string n = std::to_string(rows.size());
      Row row{act,
              screenshots_name,
              std::string(act == Act::rename ? "rename"
                          : act == Act::move ? "move"
                                             : "recycle") +
                  " of the " + (screenshots_name ? "Screenshots" : "Glimbra") + " folder's name",
              {glimbra / ("x" + n + ".png"), screenshots / ("y" + n + ".png")},
              {}};
      testing::write_file(row.names[0], testing::png_file(4, 3));
      fs::create_hard_link(row.names[0], row.names[1]);
      rows.push_back(std::move(row));
    }
  }
  std::optional<BridgeProcess> program;
  const auto start = [&] {
    program.emplace(GLIMBRA_BINARY, testing::fresh_folders(root.path()));
    ASSERT_TRUE(program->started());
    ASSERT_EQ(program->ipc("choose_glimbra_folder", {{"path", glimbra.string()}})["ok"], true);
    ASSERT_EQ(program->ipc("screenshots_connect", {{"path", screenshots.string()}})["ok"], true);
    ASSERT_EQ(program->ipc("library_open"), success(nullptr));
  };
  const auto quit = [&] {
    program->post("/window/close");
    EXPECT_EQ(program->wait_exit(), 0) << program->error_output();
  };
  const auto id_at = [&](const fs::path& path) { return testing::listed_capture_id(*program, {path.string()}); };
  const auto notes_of = [&](const std::string& id) {
    const Json all = program->ipc("metadata_all")["value"];
    return all.contains(id) ? all[id].value("notes", std::string()) : std::string();
  };

  ASSERT_NO_FATAL_FAILURE(start());
  for (Row& row : rows) {
    SCOPED_TRACE(row.label);
    for (int k = 0; k < 2; ++k) {
      row.ids[k] = id_at(row.names[k]);
      ASSERT_FALSE(row.ids[k].empty());
    }
    ASSERT_NE(row.ids[0], row.ids[1]) << "one id for two names";
    ASSERT_EQ(program->ipc("metadata_set", {{"id", row.ids[0]}, {"metadata", {{"notes", "glimbra"}}}})["ok"], true);
    EXPECT_EQ(notes_of(row.ids[1]), "") << "a record on one name shows on the other";
    ASSERT_EQ(program->ipc("metadata_set", {{"id", row.ids[1]}, {"metadata", {{"notes", "screenshots"}}}})["ok"], true);
  }
  quit();
  ASSERT_NO_FATAL_FAILURE(start());
  for (Row& row : rows) {
    SCOPED_TRACE(row.label + ", after a restart");
    const std::vector<std::string> own = {"glimbra", "screenshots"};
    for (int k = 0; k < 2; ++k) {
      const std::string id = id_at(row.names[k]);
      EXPECT_EQ(id, row.ids[k]);
      EXPECT_EQ(notes_of(id), own[k]);
    }
  }

  for (Row& row : rows) {
    SCOPED_TRACE(row.label);
    const int acted = row.screenshots_name ? 1 : 0, other = 1 - acted;
    const std::string& id = row.ids[acted];
    std::optional<fs::path> now;
    switch (row.act) {
      case Act::rename: {
        const std::string name = row.names[acted].stem().string() + "-renamed";
        ASSERT_EQ(program->ipc("capture_rename", {{"id", id}, {"name", name}}), success(name + ".png"));
        now = row.names[acted].parent_path() / (name + ".png");
        break;
      }
      case Act::move:
        ASSERT_EQ(program->ipc("capture_move", {{"id", id}, {"project", "P"}}),
                  success(row.names[acted].filename().string()));
        now = glimbra / "P" / row.names[acted].filename();
        break;
      case Act::recycle: {
        const Json reply = program->ipc("captures_recycle", {{"ids", {id}}});
        ASSERT_EQ(reply["value"]["recycled"], Json::array({id})) << reply.dump();
        break;
      }
    }
    EXPECT_FALSE(fs::exists(row.names[acted])) << "the name acted on left its place";
    ASSERT_TRUE(fs::exists(row.names[other])) << "the other name stays";
    if (now) {
      ASSERT_TRUE(fs::exists(*now));
      EXPECT_EQ(notes_of(id_at(*now)), acted == 0 ? "glimbra" : "screenshots");
    }
    const std::string others = other == 0 ? "glimbra" : "screenshots";
    EXPECT_TRUE(testing::wait_until([&] { return notes_of(id_at(row.names[other])) == others; }))
        << "the other name's records: " << notes_of(id_at(row.names[other]));
  }
  quit();
}

}  // namespace
}  // namespace glimbra
