// File and folder names that are not UTF-8, on a volume without file ids (/dev/shm), so ids come from the path's
// bytes: each such file is its own capture and each such folder its own project, and every file operation reaches
// the file by its bytes while the records carry the lossy text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "collections/collections_store.h"
#include "fileops/capture_commands.h"
#include "index/capture_id.h"
#include "library/library_handle.h"
#include "metadata/metadata_store.h"
#include "platform/file_calls.h"
#include "program/capture_lookup.h"
#include "support/capture_fixtures.h"
#include "support/image_fixtures.h"
#include "support/side_stores.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "thumbnails/render.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;

// "\xff" and "\xfe" are bytes no UTF-8 text holds; "\xef\xbf\xbd" is U+FFFD itself, what both read as.
const std::string kLatin = "collide\xff.png";
// Its bytes are exactly the lossy text of kLatin, so two distinct files on disk show the same path
// text and only their bytes tell them apart.
const std::string kReplacement = "collide\xef\xbf\xbd.png";
const std::string kBad = "bad\xfe.png";
// Two project folders that differ only in their invalid last byte; both read as "Proj" followed by
// U+FFFD, so a name given as text cannot pick one of them.
const std::string kProjectA = "Proj\xff";
const std::string kProjectB = "Proj\xfe";

// Paints each file in its own colour so that no two files can render the same thumbnail; the third
// sample adds x modulo 256, e.g. blue 255 at x = 1 wraps to 0.
std::string coloured_png(uint16_t red, uint16_t green, uint16_t blue) {
  return testing::make_png(testing::painted_image(64, 48, 3, 8, [&](uint32_t x, uint32_t, uint16_t* s) {
    s[0] = red, s[1] = green, s[2] = static_cast<uint16_t>((blue + x) % 256);
  }));
}

class ByteNames : public ::testing::Test {
 protected:
  void SetUp() override {
    // Everything is written before the library starts, so the first scan, which SetUp waits for,
    // already sees all five files and three folders.
    glimbra = memory.path() / "Glimbra";
    for (const std::string& folder : {kProjectA, kProjectB, std::string("Plain")})
      fs::create_directories(glimbra / folder);
    testing::write_file(glimbra / kLatin, coloured_png(128, 128, 0));
    testing::write_file(glimbra / kReplacement, coloured_png(255, 0, 0));
    testing::write_file(glimbra / kBad, coloured_png(0, 0, 255));
    testing::write_file(glimbra / kProjectA / "one.png", coloured_png(0, 200, 0));
    testing::write_file(glimbra / kProjectB / "two.png", coloured_png(200, 0, 200));
    metadata = open_metadata_store(memory.path() / "store" / "library-metadata.json");
    collections.emplace(memory.path() / "store" / "collections.json");
    handle = library::LibraryHandle::start(glimbra.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
    // Built once the first scan is done; its getter returns the fixture's handle through this, so
    // commands reach the running library.
    context.emplace(fileops::FileOpsContext{
        *metadata.store, *collections, {[this] { return handle; }, {}}, work, events.recorder(), {}, {}, {}});
  }
  void TearDown() override {
    // The library is stopped and waited for before the handle is dropped and the metadata saver
    // released.
    handle->stop();
    library::wait_library_stopped(handle->library(), testing::kPatience);
    handle.reset();
    release_metadata_saver(metadata);
  }

  library::SnapshotPtr snapshot() { return library::current_index_snapshot(handle->library()); }
  // The capture whose file is at these bytes below the Glimbra folder.
  const index::Capture* capture_at(const library::LibrarySnapshot& taken, const std::string& relative) {
    for (const index::Capture& capture : taken.captures) {
      // Matches on the path's bytes, not on capture.path: kLatin and kReplacement have the same
      // lossy text, so matching on text could find the wrong file. Returns the first match, or
      // nullptr.
      if (index::capture_path_bytes(capture) == (glimbra / relative).string()) return &capture;
    }
    return nullptr;
  }
  std::string id_of(const std::string& relative) {
    const library::SnapshotPtr taken = snapshot();
    const index::Capture* capture = capture_at(*taken, relative);
    // An empty id when the file is not in the snapshot, which callers can test before use.
    return capture ? capture->id : std::string();
  }
  void rescan() {
    // The count is taken before the request, so waiting for one more completed scan cannot be met
    // by a scan that finished earlier.
    const uint64_t done = library::library_scans_completed(handle->library());
    library::request_rescan(handle->library(), false);
    ASSERT_TRUE(library::wait_for_scans(handle->library(), done + 1, testing::kPatience));
  }

  // On this volume the library has no file ids, which the first test checks through the snapshot's
  // identity form.
  testing::TempFolder memory{testing::kMemoryVolume};
  fs::path glimbra;
  MetadataStoreHandle metadata;
  std::optional<CollectionsStore> collections;
  std::shared_ptr<library::LibraryHandle> handle;
  std::atomic<std::uint64_t> work{0};
  testing::RecordedEvents events;
  std::optional<fileops::FileOpsContext> context;
};

TEST_F(ByteNames, EachNameIsItsOwnCaptureAndProjectWithTheLossyTextInItsRecord) {
  const library::SnapshotPtr taken = snapshot();
  // The id checks below rely on path identity: each id is the hash of the full path's bytes.
  ASSERT_EQ(taken->identity, library::IdentityForm::path);
  const std::string lossy_collide = (glimbra / kReplacement).string();
  struct Case {
    std::string relative;
    std::string path_text;
    std::optional<std::string> project;
  };
  // The first two cases share their path text and the last two share their project name; only the
  // relative bytes differ.
  const std::vector<Case> cases = {
      {kLatin, lossy_collide, std::nullopt},
      {kReplacement, lossy_collide, std::nullopt},
      {kBad, (glimbra / "bad\xef\xbf\xbd.png").string(), std::nullopt},
      {kProjectA + "/one.png", (glimbra / "Proj\xef\xbf\xbd" / "one.png").string(), "Proj\xef\xbf\xbd"},
      {kProjectB + "/two.png", (glimbra / "Proj\xef\xbf\xbd" / "two.png").string(), "Proj\xef\xbf\xbd"},
  };
  std::set<std::string> ids;
  for (const Case& c : cases) {
    const index::Capture* capture = capture_at(*taken, c.relative);
    ASSERT_NE(capture, nullptr) << c.path_text;
    // Hashing the bytes gives kLatin and kReplacement different ids even though path_text is the
    // same for both.
    EXPECT_EQ(capture->id, index::path_hash_id((glimbra / c.relative).string())) << c.path_text;
    EXPECT_EQ(capture->path, c.path_text);
    EXPECT_EQ(capture->project_name, c.project) << c.path_text;
    // The JSON the page receives carries the lossy text, which is valid UTF-8.
    EXPECT_EQ(capture_to_json(*capture)["path"], c.path_text) << "the page sees valid text";
    ids.insert(capture->id);
  }
  // Five distinct ids for five files shows no two byte names were merged, and the snapshot holds
  // nothing else.
  EXPECT_EQ(ids.size(), cases.size());
  EXPECT_EQ(taken->captures.size(), cases.size());

  std::map<std::string, const library::LibraryProject*> projects;
  // Keyed by path bytes so the two Proj folders stay apart; the three projects are kProjectA,
  // kProjectB and Plain.
  for (const library::LibraryProject& project : taken->projects) projects[project.path_bytes] = &project;
  ASSERT_EQ(projects.size(), 3u);
  for (const std::string& folder : {kProjectA, kProjectB}) {
    const library::LibraryProject* project = projects[(glimbra / folder).string()];
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->name, "Proj\xef\xbf\xbd");
    EXPECT_EQ(project->id, index::path_hash_id((glimbra / folder).string()));
    EXPECT_EQ(project->capture_count, 1u) << "only the captures in its own folder count";
  }
  // Same displayed name, different ids, since each id hashes its own folder's bytes.
  EXPECT_NE(projects[(glimbra / kProjectA).string()]->id, projects[(glimbra / kProjectB).string()]->id);
}

TEST_F(ByteNames, EachCaptureGetsAThumbnailOfItsOwnFile) {
  const library::SnapshotPtr taken = snapshot();
  // The thumbnail cache lives inside the temporary memory folder.
  thumbnails::ThumbnailState state(memory.path() / "cache" / "Thumbnails");
  std::map<std::string, std::string> bodies;
  for (const index::Capture& capture : taken->captures) {
    const auto made =
        thumbnails::render_thumbnail(state, thumbnail_source_of(capture), glimbra, thumbnails::ThumbnailSize::grid);
    ASSERT_TRUE(made.has_value()) << capture.path;
    // Keyed by the rendered bytes: each file was painted its own colour, so a repeated body means
    // a thumbnail was rendered from another file's bytes.
    EXPECT_TRUE(bodies.emplace(made->bytes, capture.path).second)
        << capture.path << " got the same picture as " << bodies[made->bytes];
  }
  EXPECT_EQ(bodies.size(), taken->captures.size());
}

TEST_F(ByteNames, MoveRenameAndRecycleReachTheFileByItsBytes) {
  // Two projects read "Proj\ufffd": naming one by that text names neither.
  EXPECT_EQ(fileops::capture_move(*context, id_of(kLatin), "Proj\xef\xbf\xbd", "menu").error,
            "The Project \u201CProj\xef\xbf\xbd\u201D can no longer be found.");
  EXPECT_TRUE(fs::exists(glimbra / kLatin));

  // Plain is valid text, so it names exactly one project; the move goes by the capture's bytes and
  // leaves kReplacement untouched.
  const CommandResult moved = fileops::capture_move(*context, id_of(kLatin), "Plain", "menu");
  ASSERT_TRUE(moved.ok) << moved.error;
  EXPECT_TRUE(fs::exists(glimbra / "Plain" / kLatin));
  EXPECT_FALSE(fs::exists(glimbra / kLatin));
  EXPECT_TRUE(fs::exists(glimbra / kReplacement)) << "the file whose name reads alike stays";

  // The rename supplies only the stem; the reply shows the .png extension carried over from the
  // old name.
  const CommandResult renamed = fileops::capture_rename(*context, id_of(kBad), "good", "menu");
  ASSERT_TRUE(renamed.ok) << renamed.error;
  EXPECT_EQ(renamed.value, "good.png");
  EXPECT_TRUE(fs::exists(glimbra / "good.png"));
  EXPECT_FALSE(fs::exists(glimbra / kBad));

  // Ids come from paths, so the moved file has a new id; the rescan lets id_of find it under
  // Plain.
  rescan();
  std::vector<std::string> trashed;
  platform::FileCalls calls = platform::system_file_calls();
  // Replaces the trash call for this test: it records the path and leaf name it was handed, moves
  // the file by renameat relative to the folder descriptor into the temporary folder, and returns
  // errno as an error code on failure.
  calls.trash = [&](int folder, const char* name, const char* path, dev_t, ino_t) {
    trashed.emplace_back(path);
    trashed.emplace_back(name);
    if (::renameat(folder, name, AT_FDCWD, (memory.path() / "trashed").c_str()) == 0) return std::error_code();
    return std::error_code(errno, std::system_category());
  };
  const std::string in_plain = id_of("Plain/" + kLatin);
  ASSERT_FALSE(in_plain.empty());
  {
    // The replaced calls apply only inside this block.
    platform::ScopedFileCalls scoped(calls);
    const CommandResult recycled = fileops::captures_recycle(*context, {in_plain}, std::nullopt, "menu");
    ASSERT_TRUE(recycled.ok) << recycled.error;
    EXPECT_EQ(recycled.value["failures"], Json::array()) << recycled.value.dump();
  }
  // Both the full path and the leaf name reach the trash call as raw bytes, not as their lossy
  // text.
  EXPECT_EQ(trashed, (std::vector<std::string>{(glimbra / "Plain" / kLatin).string(), kLatin}));
  EXPECT_TRUE(fs::exists(glimbra / kReplacement));
}

}  // namespace
}  // namespace glimbra
