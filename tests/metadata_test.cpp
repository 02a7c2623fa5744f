/*
 * Checks the capture metadata layer from the single-record reader up to the commands the page
 * calls. It covers how one record is read, normalised and serialised, and how the library metadata
 * file is loaded, set aside when it does not parse, and written back in the store writer's layout.
 * It also covers how the store applies, refuses and reports changes and how records carry between
 * ids. Each test works under the temporary root from TempFolderTest, and table cases use paths of
 * their own so no file or store carries over between cases. The helpers turn maps and page JSON
 * into compact text or records, so expected values can be written as literal JSON.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "metadata/capture_metadata.h"
#include "metadata/metadata_commands.h"
#include "metadata/metadata_file.h"
#include "metadata/metadata_file_text.h"
#include "metadata/metadata_store.h"
#include "metadata/record_places.h"
#include "platform/file_calls.h"
#include "stores/store_json.h"
#include "support/side_stores.h"
#include "support/temp_folder.h"

using namespace glimbra;
using glimbra::testing::golden;
using glimbra::testing::read_file;
using glimbra::testing::reads_failing;
using glimbra::testing::RecordedEvents;
using glimbra::testing::write_file;
namespace fs = std::filesystem;

namespace {

using MetadataFile = glimbra::testing::TempFolderTest;
using MetadataStoreTest = glimbra::testing::TempFolderTest;
using MetadataCommands = glimbra::testing::TempFolderTest;

// Both maps as one compact JSON text, ids in sorted order, so a case can name what it expects.
std::string maps_text(const CaptureRecords& captures, const ProjectLooks& projects) {
  // Copying both maps into std::map orders them by id, so the text does not depend on the
  // iteration order of the maps passed in and two equal sets of records always give equal text.
  const std::map<std::string, CaptureMetadata> sorted_captures(captures.begin(), captures.end());
  const std::map<std::string, ProjectAppearance> sorted_projects(projects.begin(), projects.end());
  Json out = Json::object();
  out["captures"] = Json::object();
  // The stored form is used here rather than serialize_capture_metadata, because only the stored
  // form keeps a record's place; GoldenFiles shows the page form dropping it.
  for (const auto& [id, record] : sorted_captures) out["captures"][id] = serialize_stored_capture_metadata(record);
  out["projects"] = Json::object();
  for (const auto& [id, look] : sorted_projects) out["projects"][id] = serialize_project_appearance(look);
  // Compact text lets each expectation in the tables sit on one line and be compared as a plain
  // string.
  return compact_json_text(out);
}

// A reader failure becomes a test failure carrying the reader's message, and the empty list
// returned then lets the calling test go on and report its own mismatches.
MetadataEntries page_entries(const Json& json) {
  std::string error;
  std::optional<MetadataEntries> entries = read_metadata_entries(json, error);
  EXPECT_TRUE(entries) << error;
  return entries.value_or(MetadataEntries{});
}

// A record as the page writes it, read by the reader the command table uses.
CaptureMetadata page_record(const Json& json) {
  std::string error;
  // Reading through parse_capture_metadata gives these tests the same checks and dropped fields a
  // page record gets from the command table, rather than a record built by hand.
  std::optional<CaptureMetadata> record = parse_capture_metadata(json, error);
  EXPECT_TRUE(record) << error;
  return record.value_or(CaptureMetadata{});
}

CaptureMetadata favourite_record() {
  CaptureMetadata record;
  record.isFavorite = true;
  return record;
}

CaptureMetadata record_with_notes(std::string notes) {
  CaptureMetadata record;
  record.notes = std::move(notes);
  return record;
}

}  // namespace

TEST(CaptureMetadataRecord, NormalizeTags) {
  struct Case {
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  const std::vector<Case> cases = {
      {{" Work ", "work", "", "Home"}, {"Work", "Home"}},
      {{"\u3000\u00A0tag\u2029", "\t\n"}, {"tag"}},              // Unicode white space, not only ASCII
      {{"\u0130stanbul", "i\u0307stanbul"}, {"\u0130stanbul"}},  // full lower-casing, no locale
      {{"STRASSE", "stra\u00DFe"}, {"STRASSE", "stra\u00DFe"}},  // lower-casing is not case folding
      {{"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"}, {"\u039F\u0394\u039F\u03A3"}},  // final sigma
      {{"a\u200Bb", "a b"}, {"a\u200Bb", "a b"}},  // ZERO WIDTH SPACE is not White_Space
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "A", " j\u00A0"},
       {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
      {{"\u00A0solo "}, {"solo"}},
  };
  // Only the tags are set, so any difference in the result comes from normalize_tags alone.
  for (const auto& c : cases) {
    CaptureMetadata record;
    record.tags = c.in;
    EXPECT_EQ(normalize_tags(record).tags, c.out);
  }
}

// Icon and colour names are matched exactly, with no trimming or change of case: "star" and "pink"
// pass in the loader table, but "Star", " star" and "pink " do not, and each look here that holds
// such a name comes back as folder and teal.
TEST(CaptureMetadataRecord, AppearanceNamesOutsideTheirSetsFallBack) {
  EXPECT_EQ(normalize_appearance_name({"Star", "red"}), (ProjectAppearance{"folder", "teal"}));
  EXPECT_EQ(normalize_appearance_name({"gameController", "yellow"}), (ProjectAppearance{"gameController", "yellow"}));
  EXPECT_EQ(normalize_appearance_name({" star", "pink "}), (ProjectAppearance{"folder", "teal"}));
}

// The reader either yields a record or fails the whole record with one message. A wrong type on
// isFavorite, notes or tags fails it, while an unknown kind such as "tablet", a kind of the wrong
// type, or a null lastViewedAt only leaves that field out. lastViewedAt must be an integer that
// fits i64: 9223372036854775807 passes, one more fails, and 1e3 counts as a floating point number
// even though its value is whole.
TEST(CaptureMetadataRecord, ReadingTable) {
  struct Case {
    std::string json;
    // One column holds both outcomes, so a case that should fail and a case that should pass are
    // written the same way.
    std::string result;  // the record written back compactly, or the reader's message
  };
  const std::vector<Case> cases = {
      {R"({})", R"({"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":""})"},
      {R"({"isFavorite":true,"unknown":[1],"kind":"mobile","lastViewedAt":-5,"appliedRuleIDs":["r"],"strandedCopy":"/x"})",
       R"({"isFavorite":true,"tags":[],"notes":"","sourceURL":"","viewport":"","kind":"mobile","lastViewedAt":-5,"appliedRuleIDs":["r"],"strandedCopy":"/x"})"},
      {R"({"kind":"tablet"})", R"({"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":""})"},
      {R"({"kind":3,"lastViewedAt":null})",
       R"({"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":""})"},
      {R"({"lastViewedAt":9223372036854775807})",
       R"({"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":"","lastViewedAt":9223372036854775807})"},
      {R"({"lastViewedAt":9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"lastViewedAt":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"lastViewedAt":1e3})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"lastViewedAt":"1"})", "invalid type: string \"1\", expected i64"},
      {R"({"isFavorite":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"notes":null})", "invalid type: null, expected a string"},
      {R"({"tags":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"tags":["a",1]})", "invalid type: integer `1`, expected a string"},
      {R"({"appliedRuleIDs":[true]})", "invalid type: boolean `true`, expected a string"},
      {R"([])", "invalid type: sequence, expected struct CaptureMetadata"},
      {R"(null)", "invalid type: null, expected struct CaptureMetadata"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto record = parse_capture_metadata(Json::parse(c.json), error);
    // The expected value is the serialised record when reading succeeds and the error text when it
    // fails, so a record that reads when it should not still shows up as a mismatch.
    EXPECT_EQ(record ? compact_json_text(serialize_capture_metadata(*record)) : error, c.result) << c.json;
  }
}

// The loader never fails on content it can read. A file that is not a JSON object with a
// "captures" object, is not UTF-8, or nests deeper than 127 levels is set aside, and empty maps
// are returned. A file that does parse stays in place, and each bad entry in it is dropped on its
// own.
TEST_F(MetadataFile, LoaderTable) {
  struct Case {
    const char* name;
    // With no text, no file is written at all, which is the "missing" case: empty maps and nothing
    // set aside.
    std::optional<std::string> file;  // none: no file
    std::string maps;
    // Whether one copy named after "library-metadata" should appear beside the path because the
    // loader moved an unparsable file out of the way.
    bool set_aside;
  };
  // The maps_text form of a load that found no records and no looks.
  const std::string empty = R"({"captures":{},"projects":{}})";
  // Repeated keys keep the last value, and a later bad value removes the entry instead of falling
  // back to the earlier good one. In "repeated field keeps its last value", b's final null notes
  // drops b, while d's kind [1] is only left out. For places, "c" ends with libraryFolder null, so
  // it loses its place, and having nothing else it is dropped. In the UTF-8 case, "caf%E" does not
  // decode, so c keeps its notes and loses only its place.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, empty, false},
      {"zero bytes", "", empty, true},
      {"white space", " \n\t", empty, true},
      {"empty object", "{}", empty, true},
      {"captures a list", R"({"captures":[]})", empty, true},
      {"not an object", R"([{"captures":{}}])", empty, true},
      {"broken", R"({"captures":{)", empty, true},
      {"text after", R"({"captures":{}} x)", empty, true},
      {"any version", R"({"version":9,"captures":{}})", empty, false},
      {"byte-order mark", "\xEF\xBB\xBF{\"captures\":{\"a\":{\"notes\":\"n\"}}}",
       R"({"captures":{"a":{"isFavorite":false,"tags":[],"notes":"n","sourceURL":"","viewport":""}},"projects":{}})",
       false},
      {"tags normalised", R"({"captures":{"a":{"tags":[" Work ","work","","Home"]}}})",
       R"({"captures":{"a":{"isFavorite":false,"tags":["Work","Home"],"notes":"","sourceURL":"","viewport":""}},"projects":{}})",
       false},
      {"bad entries skipped",
       R"({"captures":{"empty":{},"blank":{"tags":["  "]},"text":{"isFavorite":"yes"},"null":{"notes":null},
           "frac":{"isFavorite":true,"lastViewedAt":1.5},"list":[],"ok":{"isFavorite":true,"kind":"tablet"}}})",
       R"({"captures":{"ok":{"isFavorite":true,"tags":[],"notes":"","sourceURL":"","viewport":""}},"projects":{}})",
       false},
      {"repeated key keeps the last", R"({"captures":{"a":{"notes":"x"},"a":{"notes":"y"}}})",
       R"({"captures":{"a":{"isFavorite":false,"tags":[],"notes":"y","sourceURL":"","viewport":""}},"projects":{}})",
       false},
      {"a later bad entry replaces a good one",
       R"({"captures":{"a":{"notes":"x"},"a":{"notes":null},"b":{"notes":"y"},"b":7}})", empty, false},
      {"repeated field keeps its last value",
       R"({"captures":{"a":{"isFavorite":"yes","isFavorite":true},"b":{"notes":"n","notes":null},"c":{"tags":["x",1],"tags":["y"]},
           "d":{"kind":"mobile","kind":[1],"lastViewedAt":1.5,"lastViewedAt":null,"viewport":"v"}}})",
       R"({"captures":{"a":{"isFavorite":true,"tags":[],"notes":"","sourceURL":"","viewport":""},"c":{"isFavorite":false,"tags":["y"],"notes":"","sourceURL":"","viewport":""},"d":{"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":"v"}},"projects":{}})",
       false},
      {"repeated captures keeps the last", R"({"captures":{"a":{"notes":"x"}},"captures":{"b":{"notes":"y"}}})",
       R"({"captures":{"b":{"isFavorite":false,"tags":[],"notes":"y","sourceURL":"","viewport":""}},"projects":{}})",
       false},
      {"captures replaced by a list", R"({"captures":{"a":{"notes":"x"}},"captures":[]})", empty, true},
      {"other keys are read, not kept",
       R"({"v":{"deep":[1,{"captures":[]}]},"captures":{"a":{"other":{"notes":5},"notes":"n","kind":{"k":"mobile"}}},"projects":{"p":{"icon":"star","color":"blue","x":{"icon":1}}}})",
       R"({"captures":{"a":{"isFavorite":false,"tags":[],"notes":"n","sourceURL":"","viewport":""}},"projects":{"p":{"icon":"star","color":"blue"}}})",
       false},
      {"127 levels", "{\"x\":" + std::string(126, '[') + std::string(126, ']') + ",\"captures\":{}}", empty, false},
      {"128 levels", "{\"x\":" + std::string(127, '[') + std::string(127, ']') + ",\"captures\":{}}", empty, true},
      {"not UTF-8", "{\"captures\":{\"a\":{\"notes\":\"\xFF\"}}}", empty, true},
      {"repeated look keeps the last",
       R"({"captures":{},"projects":{"p":{"icon":"star","color":"blue"},"p":{"icon":"star"},"q":{"icon":1,"icon":"book","color":"blue"}}})",
       R"({"captures":{},"projects":{"q":{"icon":"book","color":"blue"}}})", false},
      {"projects a list", R"({"captures":{},"projects":[]})", empty, false},
      // The place of a record came later: files without it read as before, and a place that does not read leaves
      // the record without one, as a kind does.
      {"a place", R"({"captures":{"a":{"notes":"n","libraryFolder":"/home/me/Glimbra","pathInLibrary":"Trip/a.png"}}})",
       R"({"captures":{"a":{"isFavorite":false,"tags":[],"notes":"n","sourceURL":"","viewport":"","libraryFolder":"/home/me/Glimbra","pathInLibrary":"Trip/a.png"}},"projects":{}})",
       false},
      {"a place alone", R"({"captures":{"a":{"libraryFolder":"/g","pathInLibrary":"a.png"}}})",
       R"({"captures":{"a":{"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":"","libraryFolder":"/g","pathInLibrary":"a.png"}},"projects":{}})",
       false},
      {"half a place, or one that does not read",
       R"({"captures":{"a":{"notes":"n","pathInLibrary":"a.png"},"b":{"notes":"m","libraryFolder":"/g","pathInLibrary":5},
           "c":{"libraryFolder":"/g","pathInLibrary":"c.png","libraryFolder":null}}})",
       R"({"captures":{"a":{"isFavorite":false,"tags":[],"notes":"n","sourceURL":"","viewport":""},"b":{"isFavorite":false,"tags":[],"notes":"m","sourceURL":"","viewport":""}},"projects":{}})",
       false},
      // A place whose bytes are not UTF-8 has keys of its own, escaped; a UTF-8 place is its text, '%' and all.
      {"a place that is not UTF-8",
       R"({"captures":{"a":{"notes":"n","libraryFolder":"/g","pathInLibraryBytes":"caf%E9 100%25.png"},
           "b":{"libraryFolder":"/g","pathInLibrary":"100%25.png"},"c":{"notes":"m","libraryFolder":"/g","pathInLibraryBytes":"caf%E"}}})",
       R"({"captures":{"a":{"isFavorite":false,"tags":[],"notes":"n","sourceURL":"","viewport":"","libraryFolder":"/g","pathInLibraryBytes":"caf%E9 100%25.png"},"b":{"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":"","libraryFolder":"/g","pathInLibrary":"100%25.png"},"c":{"isFavorite":false,"tags":[],"notes":"m","sourceURL":"","viewport":""}},"projects":{}})",
       false},
      {"project looks",
       R"({"captures":{},"projects":{"p1":{"icon":"Star","color":"red"},"p2":{"icon":"star"},
           "p3":{"color":"pink","x":1,"icon":"star"},"p4":{"icon":"folder","color":"teal"},"p5":"star"}})",
       R"({"captures":{},"projects":{"p1":{"icon":"folder","color":"teal"},"p3":{"icon":"star","color":"pink"},"p4":{"icon":"folder","color":"teal"}}})",
       false},
  };
  // A folder per case keeps set_aside_copies counting only the copy that this case's load may have
  // made.
  for (const auto& c : cases) {
    const fs::path folder = root / c.name;
    fs::create_directories(folder);
    const fs::path path = folder / "library-metadata.json";
    if (c.file) write_file(path, *c.file);
    const auto loaded = load_metadata_store(path);
    ASSERT_TRUE(std::holds_alternative<MetadataMaps>(loaded)) << c.name;
    const auto& maps = std::get<MetadataMaps>(loaded);
    EXPECT_EQ(maps_text(maps.captures, maps.projects), c.maps) << c.name;
    // A set-aside copy must exist exactly when the case expects one, so a file that should stay in
    // place can never be moved.
    EXPECT_EQ(glimbra::testing::set_aside_copies(folder, "library-metadata").size(), c.set_aside ? 1u : 0u) << c.name;
    // The path still holds a file only when one was written and not set aside, so setting a file
    // aside leaves nothing at the old name.
    EXPECT_EQ(fs::exists(path), c.file.has_value() && !c.set_aside) << c.name;
  }
}

// A read that fails, here with EBUSY through the scoped file calls, is reported as
// StoreProblem::InUse instead of being treated as bad content: the file is neither set aside nor
// changed, so its records are still there once it can be read.
TEST_F(MetadataFile, UnreadableFileIsAProblemAndStaysInPlace) {
  const fs::path path = root / "library-metadata.json";
  write_file(path, "{}");
  platform::ScopedFileCalls busy(reads_failing(EBUSY));
  const auto loaded = load_metadata_store(path);
  ASSERT_TRUE(std::holds_alternative<StoreProblem>(loaded));
  EXPECT_EQ(std::get<StoreProblem>(loaded), StoreProblem::InUse);
  EXPECT_EQ(read_file(path), "{}");
}

// The full record fills every field, including a place, and writing it to a path under two missing
// folders checks that the writer creates them. write_metadata_store returns a value that tests
// false on success, which the ASSERT_FALSE calls rely on.
TEST_F(MetadataFile, GoldenFiles) {
  CaptureMetadata full;
  full.isFavorite = true;
  full.tags = {"Work", "caf\u00E9 \"q\""};
  full.notes = "line one\nline two\t\x01";
  full.sourceURL = "https://example.com/a?b=c";
  full.viewport = "1440x900";
  full.kind = CaptureKind::SelectedArea;
  full.lastViewedAt = 1767225600123;
  full.appliedRuleIDs = {"r1", "r2"};
  full.strandedCopy = "/media/usb/Glimbra/shot.png";
  full.place = CapturePlace{"/home/me/Glimbra", "Trip/shot.png"};
  const fs::path path = root / "deep" / "folder" / "library-metadata.json";
  ASSERT_FALSE(write_metadata_store(path, {{"f0123abc", full}}, {{"p42", {"rocket", "purple"}}}));
  EXPECT_EQ(read_file(path), golden("library-metadata-full.json"));

  // Empty maps still give a file with its own golden layout, rather than an empty file that the
  // loader would set aside.
  ASSERT_FALSE(write_metadata_store(path, {}, {}));
  EXPECT_EQ(read_file(path), golden("library-metadata-empty.json"));

  // The place is the only field besides tags, so the page form of this record must match an empty
  // record with its one tag.
  CaptureMetadata minimal;
  minimal.tags = {"x"};
  minimal.place = CapturePlace{"/g", "x.png"};
  EXPECT_EQ(compact_json_text(serialize_capture_metadata(minimal)),
            R"({"isFavorite":false,"tags":["x"],"notes":"","sourceURL":"","viewport":""})")
      << "the page never sees a place";
}

// Fifty records mix favourites (even i), Desktop kinds (i divisible by 3), negative lastViewedAt
// (i divisible by 5) and four place styles by i % 4. The style for 3 gives no place at all. The
// write and load must give back maps equal field by field.
TEST_F(MetadataFile, WrittenFileReadsBackTheSameMaps) {
  CaptureRecords captures;
  for (int i = 0; i < 50; ++i) {
    CaptureMetadata record;
    record.isFavorite = i % 2 == 0;
    record.tags = {"t" + std::to_string(i)};
    if (i % 3 == 0) record.kind = CaptureKind::Desktop;
    if (i % 5 == 0) record.lastViewedAt = -i;
    // Places in bytes that are not UTF-8 ('%' and U+FFFD itself among them) read back as the same bytes.
    if (i % 4 == 0) record.place = CapturePlace{"/g", "Trip/" + std::to_string(i) + ".png"};
    // A lone Latin-1 byte next to the UTF-8 bytes of U+FFFD and a '%' checks that the place
    // escaping does not confuse real replacement characters or percent signs with its own.
    if (i % 4 == 1) record.place = CapturePlace{"/g", "caf\xe9 \xef\xbf\xbd%" + std::to_string(i) + ".png"};
    if (i % 4 == 2) record.place = CapturePlace{"/g\xff", "100%.png"};
    captures["c" + std::to_string(i)] = record;
  }
  const ProjectLooks projects = {{"p1", {"star", "blue"}}, {"p2", {"folder", "teal"}}};
  const fs::path path = root / "library-metadata.json";
  ASSERT_FALSE(write_metadata_store(path, captures, projects));
  const std::string text = read_file(path);
  // Re-printing the parsed text must give the same bytes, so the file is always exactly in
  // pretty_json_text's layout, which MetadataFileText relies on too.
  EXPECT_EQ(pretty_json_text(*parse_store_json(text)), text) << "laid out exactly as the store writer does";
  const auto loaded = load_metadata_store(path);
  ASSERT_TRUE(std::holds_alternative<MetadataMaps>(loaded));
  EXPECT_EQ(std::get<MetadataMaps>(loaded).captures, captures);
  EXPECT_EQ(std::get<MetadataMaps>(loaded).projects, projects);
}

// Every file below a library's folder has a place, whatever the bytes of its name.
TEST(CapturePlaces, EveryPathBelowTheFolderHasOne) {
  EXPECT_EQ(capture_place("/g", "/g/Trip/a.png"), (CapturePlace{"/g", "Trip/a.png"}));
  EXPECT_EQ(capture_place("/g/", "/g/caf\xe9.png"), (CapturePlace{"/g", "caf\xe9.png"}));
  EXPECT_EQ(capture_place("/g\xff", "/g\xff/a.png"), (CapturePlace{"/g\xff", "a.png"}));
  EXPECT_EQ(capture_place("/g", "/gh/a.png"), std::nullopt);
  EXPECT_EQ(capture_place("/g", "/g/"), std::nullopt);
}

// The file text kept entry by entry, after any run of changes (same-size ones made in place, others leaving holes,
// removals, a rebuild, enough of them for the holes to be closed many times), is exactly the layout of the store
// writer and holds exactly the records.
TEST(MetadataFileText, MatchesTheRecordsAfterAnyChanges) {
  std::mt19937 random(11);
  CaptureRecords captures;
  const ProjectLooks projects = {{"p1", {"star", "blue"}}};
  MetadataFileText text;
  // Each check requires the joined text to parse, to be in the store writer's exact layout, and to
  // read back as exactly the reference records and looks.
  const auto check = [&](int step) {
    const std::string joined = text.text(projects);
    const std::optional<Json> parsed = parse_store_json(joined);
    ASSERT_TRUE(parsed) << "step " << step;
    ASSERT_EQ(pretty_json_text(*parsed), joined) << "step " << step;
    const std::optional<MetadataMaps> maps = parse_metadata_store_text(joined);
    ASSERT_TRUE(maps) << "step " << step;
    ASSERT_EQ(maps_text(maps->captures, maps->projects), maps_text(captures, projects)) << "step " << step;
  };
  check(0);
  for (int step = 1; step <= 4000; ++step) {
    const std::string id = "c" + std::to_string(random() % 300);
    const unsigned what = random() % 10;
    if (what == 0) {
      captures.erase(id);
      text.erase(id);
    } else {
      // Two digits keep many changes the same size; the length of the notes changes the others.
      CaptureMetadata record = record_with_notes(std::string(random() % 3, 'n') + std::to_string(10 + random() % 90));
      captures.insert_or_assign(id, record);
      text.set(id, record);
    }
    if (step == 2500) text.rebuild(captures);
    if (step % 97 == 0 || step == 4000) check(step);
  }
  // The loop runs over a copy, because it erases from captures and erasing from the map being
  // iterated would invalidate the loop.
  for (const auto& [id, record] : CaptureRecords(captures)) {
    captures.erase(id);
    text.erase(id);
  }
  check(-1);
  // With every record erased, the kept text must equal a text built fresh from no records, so no
  // hole or leftover survives.
  EXPECT_EQ(text.text(projects), metadata_store_text({}, projects));
}

// Other text is not escaped the way places are. Each invalid byte becomes U+FFFD on write, so
// "\xFF\xFE" becomes two replacement characters and the trailing lead byte "\xC3" in the id
// becomes one, and the record is found under the changed id.
TEST_F(MetadataFile, TextThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  CaptureMetadata record;
  record.strandedCopy = "/media/\xFF\xFEshot.png";
  const fs::path path = root / "library-metadata.json";
  ASSERT_FALSE(write_metadata_store(path, {{"id\xC3", record}}, {}));
  const auto loaded = load_metadata_store(path);
  ASSERT_TRUE(std::holds_alternative<MetadataMaps>(loaded));
  const auto& captures = std::get<MetadataMaps>(loaded).captures;
  ASSERT_EQ(captures.count("id\uFFFD"), 1u);
  EXPECT_EQ(captures.at("id\uFFFD").strandedCopy, "/media/\uFFFD\uFFFDshot.png");
}

// generation counts only changes that alter the store. A page record has its tags normalised (" a
// " and "A" both become "a"), and the appliedRuleIDs and strandedCopy it sends are dropped.
// Setting the same record again, adding no rules, forgetting an unknown id, or clearing a look
// that does not exist all leave generation where it was.
TEST_F(MetadataStoreTest, ChangesMarkOnlyWhatDiffers) {
  MetadataStoreHandle handle = open_metadata_store(root / "library-metadata.json");
  MetadataStore& store = *handle.store;
  const auto generation = [&] {
    std::lock_guard lock(store.mutex);
    return store.generation;
  };

  CaptureMetadata page;
  page.isFavorite = true;
  page.tags = {" a ", "A"};
  page.appliedRuleIDs = {"from-page"};
  page.strandedCopy = "/from/page";
  auto outcome = metadata_set_one(store, "x", page);
  ASSERT_TRUE(outcome.stored);
  EXPECT_EQ(outcome.stored->tags, std::vector<std::string>{"a"});
  EXPECT_TRUE(outcome.stored->appliedRuleIDs.empty());
  EXPECT_TRUE(outcome.stored->strandedCopy.empty());
  EXPECT_EQ(generation(), 1u);

  metadata_set_one(store, "x", page);
  EXPECT_EQ(generation(), 1u) << "the same record again changes nothing";

  metadata_add_applied_rules(store, "x", {"b"});
  metadata_add_applied_rules(store, "x", {"a", "b", "a"});
  // Rules are appended in the order given and duplicates are skipped: {"b"} and then {"a","b","a"}
  // give b, a.
  EXPECT_EQ(metadata_get(store, "x").appliedRuleIDs, (std::vector<std::string>{"b", "a"}));
  page.appliedRuleIDs = {"other"};
  outcome = metadata_set_one(store, "x", page);
  // A page record never replaces the rules the store holds, whatever it sends in appliedRuleIDs.
  EXPECT_EQ(outcome.stored->appliedRuleIDs, (std::vector<std::string>{"b", "a"}));

  const auto before = generation();
  metadata_add_applied_rules(store, "x", {});
  forget_capture_metadata(store, "nobody");
  EXPECT_EQ(set_project_appearance(store, "p", std::nullopt), std::nullopt);
  EXPECT_EQ(generation(), before);

  // An empty page record leaves only what the page cannot change.
  outcome = metadata_set_one(store, "x", CaptureMetadata{});
  EXPECT_EQ(compact_json_text(serialize_capture_metadata(*outcome.stored)),
            R"({"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":"","appliedRuleIDs":["b","a"]})");
  forget_capture_metadata(store, "x");
  EXPECT_EQ(metadata_all_records(store).count("x"), 0u);

  metadata_set_one(store, "y", record_with_notes("n"));
  outcome = metadata_set_one(store, "y", CaptureMetadata{});
  // A record left with nothing in it is removed from the store, not kept empty.
  EXPECT_TRUE(is_empty_record(*outcome.stored));
  EXPECT_TRUE(metadata_all_records(store).empty()) << "an empty record is removed";

  EXPECT_EQ(set_project_appearance(store, "p", ProjectAppearance{"Star", "red"}), std::nullopt);
  // The look is normalised before it is stored, so "Star"/"red" is held as folder/teal. Setting
  // "nope"/"nope" then normalises to the same look, so nothing changes.
  EXPECT_EQ(project_appearances_snapshot(store).at("p"), (ProjectAppearance{"folder", "teal"}));
  const auto after_look = generation();
  set_project_appearance(store, "p", ProjectAppearance{"nope", "nope"});
  EXPECT_EQ(generation(), after_look) << "the same normalised look changes nothing";
}

// A record follows its capture to a new id and takes the capture's new place, but never writes over a record
// another capture has: a record that holds only a place is the program's own, and gives way.
TEST_F(MetadataStoreTest, CarryingARecordNeverWritesOverAnotherCapturesRecord) {
  const CapturePlace there{"/home/me/Glimbra", "Trip/shot.png"};
  enum class AtNew { nothing, place_only, own_record };
  struct Case {
    std::string name;
    AtNew at_new;
    bool carried;
  };
  const std::vector<Case> cases = {
      {"a new id without a record", AtNew::nothing, true},
      {"a new id whose record holds only a place", AtNew::place_only, true},
      {"a new id with a record of its own", AtNew::own_record, false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    MetadataStoreHandle handle = open_metadata_store(root / (one.name + ".json"));
    MetadataStore& store = *handle.store;
    metadata_set_one(store, "x", record_with_notes("from x"));
    if (one.at_new == AtNew::own_record) metadata_set_one(store, "y", record_with_notes("from y"));
    if (one.at_new == AtNew::place_only) {
      // A collection member without a record of its own keeps one that holds its place.
      keep_capture_places(store, [](const std::string&) { return CapturePlace{"/home/me/Glimbra", "y.png"}; }, {"y"});
      ASSERT_TRUE(is_bare_record(metadata_get(store, "y")));
      ASSERT_FALSE(is_empty_record(metadata_get(store, "y")));
    }
    RecordCarry carry = RecordCarry::none;
    EXPECT_EQ(carry_capture_metadata(store, "x", "y", there, carry), std::nullopt);
    EXPECT_EQ(carry, one.carried ? RecordCarry::carried : RecordCarry::new_id_owns);
    EXPECT_EQ(metadata_get(store, "y").notes, one.carried ? "from x" : "from y");
    EXPECT_EQ(metadata_get(store, "x").notes, one.carried ? "" : "from x");
    if (one.carried) EXPECT_EQ(metadata_get(store, "y").place, there);
  }
  MetadataStoreHandle handle = open_metadata_store(root / "library-metadata.json");
  MetadataStore& store = *handle.store;
  metadata_set_one(store, "y", record_with_notes("from y"));
  // carry starts as carried, so the expectations below see values that the call itself wrote.
  RecordCarry carry = RecordCarry::carried;
  EXPECT_EQ(carry_capture_metadata(store, "nobody", "y", there, carry), std::nullopt);
  EXPECT_EQ(carry, RecordCarry::new_id_owns) << "whether the old id has a record or not";
  EXPECT_EQ(metadata_get(store, "y").notes, "from y") << "an id without a record leaves the target alone";
  EXPECT_EQ(metadata_get(store, "y").place, std::nullopt);
  EXPECT_EQ(carry_capture_metadata(store, "nobody", "z", there, carry), std::nullopt);
  EXPECT_EQ(carry, RecordCarry::none);
  // Carrying an id onto itself does not move anything, but still records the new place.
  EXPECT_EQ(carry_capture_metadata(store, "y", "y", there, carry), std::nullopt);
  EXPECT_EQ(metadata_get(store, "y").place, there) << "a capture that kept its id takes its new place";
}

// While the file cannot be read, the store acts as empty and refuses every change. Set, look and
// carry return the same read problem text, adding rules and forgetting do nothing, and only the
// failed set records an error event. Even a store forced dirty, flushed and released leaves the
// file byte for byte as it was.
TEST_F(MetadataStoreTest, UnreadableFileIsNeverWrittenAndReadsAgainLater) {
  const fs::path path = root / "library-metadata.json";
  const std::string on_disk = R"({"captures":{"kept":{"notes":"keep me"}}})";
  write_file(path, on_disk);
  RecordedEvents recorded;
  {
    platform::ScopedFileCalls busy(reads_failing(EBUSY));
    MetadataStoreHandle handle = open_metadata_store(path);
    MetadataStore& store = *handle.store;
    EXPECT_EQ(metadata_read_problem(store), StoreProblem::InUse);
    EXPECT_TRUE(metadata_get(store, "kept").notes.empty());

    const CommandResult result = metadata_set(store, recorded.recorder(), "abc", favourite_record(), std::nullopt);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, read_problem_text(kMetadataNoun, StoreProblem::InUse));
    EXPECT_NE(result.error.find("your favorites, tags, notes and Project looks"), std::string::npos);
    EXPECT_EQ(set_project_appearance(store, "p", ProjectAppearance{"star", "blue"}), result.error);
    RecordCarry carry = RecordCarry::none;
    EXPECT_EQ(carry_capture_metadata(store, "kept", "other", std::nullopt, carry), result.error);
    metadata_add_applied_rules(store, "kept", {"r"});
    forget_capture_metadata(store, "kept");
    EXPECT_EQ(metadata_all(store).value, Json::object());
    {
      std::lock_guard lock(store.mutex);
      store.dirty = true;  // as if a change had slipped in: the saver must still not write
    }
    flush_metadata_if_dirty(store);
    release_metadata_saver(handle);
  }
  EXPECT_EQ(read_file(path), on_disk);
  ASSERT_EQ(recorded.events.size(), 1u);
  EXPECT_EQ(recorded.events[0].first,
            R"({"name":"error_shown","props":{"area":"library","code":"metadata_save_failed"}})");

  // Once the file can be read, the next change reads it first and works on what it holds.
  std::optional<platform::ScopedFileCalls> busy(std::in_place, reads_failing(EBUSY));
  MetadataStoreHandle handle = open_metadata_store(path);
  EXPECT_EQ(metadata_read_problem(*handle.store), StoreProblem::InUse);
  busy.reset();
  const auto outcome = metadata_set_one(*handle.store, "new", record_with_notes("n"));
  ASSERT_TRUE(outcome.stored);
  EXPECT_EQ(metadata_get(*handle.store, "kept").notes, "keep me");
  EXPECT_EQ(metadata_read_problem(*handle.store), std::nullopt);
}

// With a limit of 1 << 20 = 1048576 bytes and notes of 50000 characters, about twenty records fit.
// The loop stops at the first refused change, and the bound of 100 stops it if refusal never
// comes. The file then lies above 1048576 - 50000 - 200 = 998376 bytes, within one record of the
// limit.
TEST_F(MetadataStoreTest, AChangeThatWouldTakeTheFileOverTheLimitIsRefused) {
  constexpr std::size_t kLimit = 1 << 20;
  const ScopedMaxStoreBytes limit(kLimit);
  const fs::path path = root / "library-metadata.json";
  const std::string big(50000, 'n');
  const std::string too_large = "Your favorites, tags, notes and Project looks could not be saved: File too large";
  MetadataStoreHandle handle = open_metadata_store(path);
  MetadataStore& store = *handle.store;
  int stored = 0;
  MetadataSetOutcome outcome;
  while ((outcome = metadata_set_one(store, "n" + std::to_string(stored), record_with_notes(big))).stored) {
    ASSERT_LT(++stored, 100);
  }
  EXPECT_EQ(outcome.error, too_large);
  const std::string refused_id = "n" + std::to_string(stored);
  EXPECT_EQ(metadata_get(store, refused_id), CaptureMetadata{});
  ASSERT_FALSE(flush_metadata_if_dirty(store));
  EXPECT_LE(fs::file_size(path), kLimit);
  EXPECT_GT(fs::file_size(path), kLimit - big.size() - 200) << "filled to within one record of the limit";

  // The page hears it as a failed save; a rule adding to a record is refused the same way.
  RecordedEvents recorded;
  // Through the command, the same refusal also records one event, and a change made by
  // update_capture_metadata is refused and leaves the record unchanged.
  const CommandResult result =
      metadata_set(store, recorded.recorder(), refused_id, record_with_notes(big), std::nullopt);
  EXPECT_EQ(result.error, too_large);
  EXPECT_EQ(recorded.events.size(), 1u);
  EXPECT_EQ(update_capture_metadata(store, "n1", [&](CaptureMetadata& record) { record.tags.push_back(big); }),
            too_large);
  EXPECT_EQ(metadata_get(store, "n1").tags, std::vector<std::string>{});

  // Making room lets the change in.
  ASSERT_TRUE(metadata_set_one(store, "n0", CaptureMetadata{}).stored);
  ASSERT_TRUE(metadata_set_one(store, refused_id, record_with_notes(big)).stored);
  release_metadata_saver(handle);
  EXPECT_LE(fs::file_size(path), kLimit);

  handle = open_metadata_store(path);
  EXPECT_EQ(metadata_read_problem(*handle.store), std::nullopt);
  EXPECT_EQ(metadata_all_records(*handle.store).size(), static_cast<std::size_t>(stored));
  EXPECT_EQ(metadata_get(*handle.store, refused_id).notes, big);
}

// Ids must be ASCII without hyphens and at most 64 characters long: 64 pass, 65 fail, and every
// rejected id gives "Not a capture." and leaves the store empty. An event is recorded only for a
// via the code knows, matched exactly, so "inspector" records one and "Menu" records none. texts()
// appends each event's count, hence the " x1" suffix.
TEST_F(MetadataCommands, MetadataSetTable) {
  struct Case {
    const char* name;
    std::string id;
    Json metadata;
    std::optional<std::string> via;
    std::string reply;  // the compact reply, or the error text
    std::vector<std::string> events;
  };
  const std::string fav = R"({"isFavorite":true,"tags":[],"notes":"","sourceURL":"","viewport":""})";
  const Json favourite = {{"isFavorite", true}};
  const std::vector<Case> cases = {
      {"empty id", "", Json::object(), std::nullopt, "Not a capture.", {}},
      {"65 letters", std::string(65, 'a'), favourite, std::nullopt, "Not a capture.", {}},
      {"hyphen", "ab-c", favourite, std::nullopt, "Not a capture.", {}},
      {"not ASCII", "caf\u00E9", favourite, std::nullopt, "Not a capture.", {}},
      {"favourite with via",
       std::string(64, 'Z'),
       favourite,
       "inspector",
       fav,
       {R"({"name":"capture_organised","props":{"action":"favourited","via":"inspector"}})"}},
      {"favourite, no via", "a1", favourite, std::nullopt, fav, {}},
      {"favourite, other via", "a1", favourite, "Menu", fav, {}},
  };
  for (const auto& c : cases) {
    MetadataStoreHandle handle = open_metadata_store(root / c.name / "library-metadata.json");
    RecordedEvents recorded;
    const CommandResult result = metadata_set(*handle.store, recorded.recorder(), c.id, page_record(c.metadata), c.via);
    EXPECT_EQ(result.ok ? compact_json_text(result.value) : result.error, c.reply) << c.name;
    std::vector<std::string> expected;
    for (const auto& event : c.events) expected.push_back(event + " x1");
    EXPECT_EQ(recorded.texts(), expected) << c.name;
    // A refused set must leave no record behind, not even an empty or partial one.
    if (!result.ok) {
      EXPECT_TRUE(metadata_all_records(*handle.store).empty()) << c.name;
    }
  }
}

TEST_F(MetadataCommands, MetadataSetKeepsWhatThePageCannotChange) {
  MetadataStoreHandle handle = open_metadata_store(root / "library-metadata.json");
  MetadataStore& store = *handle.store;
  RecordedEvents recorded;
  metadata_add_applied_rules(store, "a1", {"rule1"});
  // The record did not exist, so isFavorite is false before and after and no event is due. The
  // stored rule1 survives the page's "x", and the page's strandedCopy is dropped.
  const CommandResult unfavourite = metadata_set(
      store, recorded.recorder(), "a1", page_record({{"appliedRuleIDs", {"x"}}, {"strandedCopy", "/p"}}), "menu");
  EXPECT_EQ(compact_json_text(unfavourite.value),
            R"({"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":"","appliedRuleIDs":["rule1"]})");
  EXPECT_TRUE(recorded.events.empty()) << "the favourite flag did not change";

  // Favouriting without a via records nothing, so the one event comes from unfavouriting with
  // "keyboard".
  metadata_set(store, recorded.recorder(), "a1", favourite_record(), std::nullopt);
  metadata_set(store, recorded.recorder(), "a1", CaptureMetadata{}, "keyboard");
  ASSERT_EQ(recorded.events.size(), 1u);
  EXPECT_EQ(recorded.events[0].first,
            R"({"name":"capture_organised","props":{"action":"unfavourited","via":"keyboard"}})");

  // The place is the program's own: a record the page sets keeps it, and a record holding nothing else is not
  // listed for the page.
  const CapturePlace place{"/g", "a1.png"};
  RecordCarry carry = RecordCarry::none;
  // Carrying a1 onto itself is how the test gives it a place without any other change.
  carry_capture_metadata(store, "a1", "a1", place, carry);
  metadata_set(store, recorded.recorder(), "a1", favourite_record(), std::nullopt);
  EXPECT_EQ(metadata_get(store, "a1").place, place);
  EXPECT_TRUE(metadata_all(store).value.contains("a1"));
  metadata_set(store, recorded.recorder(), "a1", CaptureMetadata{}, std::nullopt);
  forget_capture_metadata(store, "a1");
  // After the record is cleared and forgotten, a1 is given back a record holding only its place;
  // it keeps the place but is left out of metadata_all's reply.
  keep_capture_places(store, [&](const std::string&) { return std::optional<CapturePlace>(place); }, {"a1"});
  EXPECT_EQ(metadata_get(store, "a1").place, place);
  EXPECT_EQ(metadata_all(store).value, Json::object());
}

// c2, c4 and c6 start as favourites. Of the entries, c1, c3 and c5 become favourites (3 events),
// c2, c4 and the repeated c1 change nothing, and c6 with an empty record is unfavourited (1) and
// removed. That leaves c1 to c5. "bad id" is skipped without failing the call, and the reply is
// null.
TEST_F(MetadataCommands, MetadataSetManyCountsFavouritesAndSkipsBadIds) {
  MetadataStoreHandle handle = open_metadata_store(root / "library-metadata.json");
  MetadataStore& store = *handle.store;
  RecordedEvents recorded;
  const Json favourite = {{"isFavorite", true}};
  metadata_set_one(store, "c2", favourite_record());
  metadata_set_one(store, "c4", favourite_record());
  metadata_set_one(store, "c6", favourite_record());
  Json entries = Json::array();
  for (const char* id : {"c1", "c2", "c3", "c4", "c5", "bad id", "c1"}) entries.push_back(Json::array({id, favourite}));
  entries.push_back(Json::array({"c6", Json::object()}));
  const CommandResult result = metadata_set_many(store, recorded.recorder(), page_entries(entries), "menu");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.value, nullptr);
  ASSERT_EQ(recorded.events.size(), 2u);
  EXPECT_EQ(
      recorded.events[0],
      std::make_pair(std::string(R"({"name":"capture_organised","props":{"action":"favourited","via":"menu"}})"), 3u));
  EXPECT_EQ(recorded.events[1],
            std::make_pair(
                std::string(R"({"name":"capture_organised","props":{"action":"unfavourited","via":"menu"}})"), 1u));
  const CaptureRecords records = metadata_all_records(store);
  EXPECT_EQ(records.size(), 5u);
  EXPECT_EQ(records.count("bad id"), 0u);

  recorded.events.clear();
  // An empty list of entries still succeeds with a null reply and records no events.
  EXPECT_EQ(metadata_set_many(store, recorded.recorder(), {}, std::nullopt).value, nullptr);
  EXPECT_TRUE(recorded.events.empty());
}

// Entries must be a list of [id string, record] pairs, and the reader stops at the first problem,
// including one inside a record, using the record reader's own wording.
TEST(MetadataEntries, TheReaderNamesTheFirstProblem) {
  struct Case {
    Json entries;
    std::string error;
  };
  const Json favourite = {{"isFavorite", true}};
  const std::vector<Case> bad = {
      {Json::object(), "invalid type: map, expected a sequence"},
      {Json::array({"c1"}), "invalid type: string \"c1\", expected a tuple of size 2"},
      {Json::array({Json::array({"c1"})}), "invalid length 1, expected a tuple of size 2"},
      {Json::array({Json::array({1, favourite})}), "invalid type: integer `1`, expected a string"},
      {Json::array({Json::array({"c1", {{"tags", {1}}}})}), "invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : bad) {
    std::string error;
    EXPECT_FALSE(read_metadata_entries(c.entries, error)) << c.entries.dump();
    EXPECT_EQ(error, c.error) << c.entries.dump();
  }
}

// The batch command is refused as a whole while the file cannot be read, records one error event,
// and lists nothing even though the file holds a favourite.
TEST_F(MetadataCommands, UnreadableStoreRefusesChangesAndListsNothing) {
  const fs::path path = root / "library-metadata.json";
  write_file(path, R"({"captures":{"a1":{"isFavorite":true}}})");
  platform::ScopedFileCalls busy(reads_failing(EBUSY));
  MetadataStoreHandle handle = open_metadata_store(path);
  RecordedEvents recorded;
  const Json entries = Json::array({Json::array({"a1", {{"isFavorite", false}}})});
  const CommandResult result = metadata_set_many(*handle.store, recorded.recorder(), page_entries(entries), "menu");
  EXPECT_EQ(result.error, read_problem_text(kMetadataNoun, StoreProblem::InUse));
  ASSERT_EQ(recorded.events.size(), 1u);
  EXPECT_EQ(recorded.events[0].first,
            R"({"name":"error_shown","props":{"area":"library","code":"metadata_save_failed"}})");
  EXPECT_EQ(metadata_all(*handle.store).value, Json::object());
}

// The reply holds every record in the page form, with an optional field such as kind present only
// when set.
TEST_F(MetadataCommands, MetadataAllRepliesEveryRecord) {
  MetadataStoreHandle handle = open_metadata_store(root / "library-metadata.json");
  metadata_set_one(*handle.store, "a", favourite_record());
  CaptureMetadata kinded;
  kinded.kind = CaptureKind::Desktop;
  metadata_set_one(*handle.store, "b", kinded);
  const Json reply = metadata_all(*handle.store).value;
  EXPECT_EQ(reply.size(), 2u);
  EXPECT_EQ(compact_json_text(reply.at("b")),
            R"({"isFavorite":false,"tags":[],"notes":"","sourceURL":"","viewport":"","kind":"desktop"})");
}
