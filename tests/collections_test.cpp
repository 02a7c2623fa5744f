/*
 * Exercises the collections store: how collections.json loads (what is kept, what drops one entry,
 * what sets the whole file aside), its exact text against golden files, natural name order, and
 * the create, update, delete and membership commands with the events they record. Further tests
 * carry records and memberships to a capture's new id. They also check how the metadata,
 * collections and rules stores report unreadable files, drop bad entries, keep a copy before
 * saving over them and refuse to grow past the size limit. Faults come from ScopedFileCalls, which
 * swap the file calls for one scope, and a save shows as a change of the file's inode.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "collections/collection.h"
#include "collections/collection_commands.h"
#include "collections/collections_store.h"
#include "collections/memberships.h"
#include "platform/file_calls.h"
#include "rules/rules_store.h"
#include "stores/store_file.h"
#include "stores/store_json.h"
#include "support/file_faults.h"
#include "support/side_stores.h"
#include "support/temp_folder.h"

using namespace glimbra;
using glimbra::testing::golden;
using glimbra::testing::inode_of;
using glimbra::testing::read_file;
using glimbra::testing::reads_failing;
using glimbra::testing::RecordedEvents;
using glimbra::testing::renames_failing;
using glimbra::testing::set_aside_copies;
using glimbra::testing::write_file;
namespace fs = std::filesystem;

namespace {

using CollectionsFile = glimbra::testing::TempFolderTest;
using CollectionsStoreTest = glimbra::testing::TempFolderTest;
using CollectionCommands = glimbra::testing::TempFolderTest;
using Memberships = glimbra::testing::TempFolderTest;

// Serializes through the store's own serialize_collection so that expected lists can be written as
// compact JSON strings.
std::string list_text(const std::vector<Collection>& collections) {
  Json list = Json::array();
  for (const Collection& collection : collections) list.push_back(serialize_collection(collection));
  return compact_json_text(list);
}

std::vector<std::string> names(const std::vector<Collection>& collections) {
  std::vector<std::string> out;
  out.reserve(collections.size());
  for (const Collection& collection : collections) out.push_back(collection.name);
  return out;
}

std::vector<std::string> member_ids(const Collection& collection) {
  std::vector<std::string> out;
  for (const Member& member : collection.members) out.push_back(member.captureId);
  return out;
}

// Every helper-made collection has icon folder and colour teal, which the loader also uses for an
// unknown icon or colour, and createdAt 1.
Collection collection(std::string id, std::string name, std::vector<Member> members = {}) {
  return {std::move(id), std::move(name), "folder", "teal", 1, std::move(members)};
}

// A store whose file holds the given collections.
void seed(const fs::path& path, const std::vector<Collection>& collections) {
  // write_collections_store returns an error only on failure, so a false result means the file was
  // written.
  ASSERT_FALSE(write_collections_store(path, collections));
}

// The event every refused collection command records, with x1 as its count.
const std::string kFailed = R"({"name":"error_shown","props":{"area":"organise","code":"collection_failed"}} x1)";

}  // namespace

TEST_F(CollectionsFile, LoaderTable) {
  struct Case {
    const char* name;
    std::optional<std::string> file;
    std::string list;
    bool set_aside;
  };
  const std::string good = R"({"id":"c1","name":"A","icon":"star","color":"blue","createdAt":5,"members":[]})";
  // A missing file reads as empty, a file whose top level is wrong is set aside whole, and a bad
  // entry is dropped alone. For example, c2 lacks members and is dropped, while c3 stays with
  // folder and teal for its unknown icon and colour and loses its extra key. A fractional time,
  // 2^63 (one past the int64 range), a text addedAt, a bare member, a numeric id or a key named ID
  // each drop their collection. A repeated member keeps its first time, and two collections with
  // one id both stay.
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "[]", false},
      {"zero bytes", "", "[]", true},
      {"empty object", "{}", "[]", true},
      {"collections null", R"({"collections":null})", "[]", true},
      {"collections an object", R"({"collections":{}})", "[]", true},
      {"not an object", "[]", "[]", true},
      {"text after", R"({"collections":[]}])", "[]", true},
      {"version ignored", R"({"version":"x","collections":[],"other":1})", "[]", false},
      {"second lacks members",
       R"({"collections":[)" + good +
           R"(,{"id":"c2","name":"B","icon":"star","color":"blue","createdAt":5},{"id":"c3","name":"C","icon":"x","color":"y","createdAt":-7,"members":[],"extra":true}]})",
       R"([)" + good + R"(,{"id":"c3","name":"C","icon":"folder","color":"teal","createdAt":-7,"members":[]}])", false},
      {"bad fields drop the collection",
       R"({"collections":[{"id":"c2","name":"B","icon":"star","color":"blue","createdAt":1.5,"members":[]},
           {"id":"c3","name":"C","icon":"star","color":"blue","createdAt":9223372036854775808,"members":[]},
           {"id":"c4","name":"D","icon":"star","color":"blue","createdAt":1,"members":[{"captureId":"a","addedAt":"1"}]},
           {"id":"c5","name":"E","icon":"star","color":"blue","createdAt":1,"members":["a"]},
           {"id":6,"name":"F","icon":"star","color":"blue","createdAt":1,"members":[]},
           {"ID":"c7","name":"G","icon":"star","color":"blue","createdAt":1,"members":[]},
           )" +
           good + "]}",
       "[" + good + "]", false},
      {"repeated member and odd names kept",
       R"({"collections":[{"id":"x","name":"  spaced ","icon":"spaceship","color":"mauve","createdAt":0,
           "members":[{"captureId":"a","addedAt":1},{"captureId":"b","addedAt":2},{"captureId":"a","addedAt":3}]},
           {"id":"x","name":"  spaced ","icon":"star","color":"blue","createdAt":0,"members":[]}]})",
       R"([{"id":"x","name":"  spaced ","icon":"folder","color":"teal","createdAt":0,"members":[{"captureId":"a","addedAt":1},{"captureId":"b","addedAt":2}]},{"id":"x","name":"  spaced ","icon":"star","color":"blue","createdAt":0,"members":[]}])",
       false},
  };
  for (const auto& c : cases) {
    // Each case has its own folder, so the set-aside copies counted are only its own.
    const fs::path folder = root / c.name;
    fs::create_directories(folder);
    const fs::path path = folder / "collections.json";
    if (c.file) write_file(path, *c.file);
    // The loader returns a variant; every case here, even a damaged file, must come back as a
    // list.
    const auto loaded = load_collections_store(path);
    ASSERT_TRUE(std::holds_alternative<std::vector<Collection>>(loaded)) << c.name;
    EXPECT_EQ(list_text(std::get<std::vector<Collection>>(loaded)), c.list) << c.name;
    EXPECT_EQ(set_aside_copies(folder, "collections").size(), c.set_aside ? 1u : 0u) << c.name;
  }
}

TEST_F(CollectionsFile, GoldenFiles) {
  const fs::path path = root / "new" / "collections.json";
  ASSERT_FALSE(write_collections_store(path, {}));
  EXPECT_EQ(read_file(path), golden("collections-empty.json"));
  // The second golden file also covers a name with quotes, a tab and a non-ASCII letter, and a
  // negative time.
  const std::vector<Collection> two = {
      {"c00000000000000000000000000000001",
       "Shots 2",
       "star",
       "blue",
       1767225600000,
       {{"f01", 1767225600500}, {"p9", 0}}},
      {"c00000000000000000000000000000002", "Z\u00FCrich \"docs\"\t", "folder", "teal", -1, {}},
  };
  ASSERT_FALSE(write_collections_store(path, two));
  EXPECT_EQ(read_file(path), golden("collections-two.json"));
  const auto loaded = load_collections_store(path);
  ASSERT_TRUE(std::holds_alternative<std::vector<Collection>>(loaded));
  // Reading back gives the same values that were written.
  EXPECT_EQ(std::get<std::vector<Collection>>(loaded), two);
}

TEST(CollectionOrder, NaturalByNameAndStable) {
  std::vector<Collection> list = {collection("1", "Shots 10"), collection("2", "shots 9"), collection("3", "File007"),
                                  collection("4", "Shots 2"),  collection("5", "file7"),   collection("6", "alpha")};
  // Case is ignored and digit runs compare as numbers, giving Shots 2, shots 9, Shots 10; File007
  // stays ahead of file7, as in the input.
  sort_collections_by_name(list);
  EXPECT_EQ(names(list), (std::vector<std::string>{"alpha", "File007", "file7", "Shots 2", "shots 9", "Shots 10"}));
}

TEST_F(CollectionsStoreTest, WritesOnlyChangedListsAndKeepsMemoryWhenAWriteFails) {
  const fs::path path = root / "collections.json";
  CollectionsStore store(path);
  EXPECT_EQ(edit_collections(store, [](std::vector<Collection>&) { return std::optional<CollectionError>(); }),
            std::nullopt);
  EXPECT_FALSE(fs::exists(path)) << "no file until a change alters the list";

  // Adding two collections makes the first file.
  ASSERT_EQ(edit_collections(store,
                             [](std::vector<Collection>& list) {
                               list.push_back(collection("b", "Beta"));
                               list.push_back(collection("a", "alpha"));
                               return std::optional<CollectionError>();
                             }),
            std::nullopt);
  // The saved list is sorted by name, so alpha comes before Beta though it was added second.
  EXPECT_EQ(names(collections_snapshot(store)), (std::vector<std::string>{"alpha", "Beta"}));
  // A save replaces the file and gives it a new inode, so comparing inodes shows whether a later
  // step wrote.
  const ino_t written = inode_of(path);

  // Reordering alone is undone by the sort: nothing to write.
  edit_collections(store, [](std::vector<Collection>& list) {
    std::swap(list[0], list[1]);
    return std::optional<CollectionError>();
  });
  EXPECT_EQ(inode_of(path), written);

  // An edit whose callback returns an error is thrown away, the clear included, and its error is
  // passed back.
  const auto failed = edit_collections(store, [](std::vector<Collection>& list) {
    list.clear();
    return std::optional<CollectionError>(CollectionError::not_found());
  });
  ASSERT_TRUE(failed);
  EXPECT_EQ(collection_error_text(*failed), "That Collection no longer exists.");
  EXPECT_EQ(collections_snapshot(store).size(), 2u);

  {
    // With renames failing, the save fails, the error carries the system's text for EIO, and the
    // removal is rolled back in memory while the file keeps its old inode.
    platform::ScopedFileCalls failing(renames_failing(EIO));
    const auto error = edit_collections(store, [](std::vector<Collection>& list) {
      list.pop_back();
      return std::optional<CollectionError>();
    });
    ASSERT_TRUE(error);
    EXPECT_EQ(collection_error_text(*error), "Your Collections could not be saved: Input/output error");
  }
  EXPECT_EQ(names(collections_snapshot(store)), (std::vector<std::string>{"alpha", "Beta"}));
  EXPECT_EQ(inode_of(path), written);
}

TEST_F(CollectionsStoreTest, UnreadableFileRefusesEditsUntilItReadsAgain) {
  const fs::path path = root / "collections.json";
  seed(path, {collection("z", "Zed"), collection("a", "Ant")});
  const std::string on_disk = read_file(path);
  // Reads fail while the store opens, so it starts empty with AccessDenied and, as below, refuses
  // changes rather than write over a file it could not read.
  std::optional<platform::ScopedFileCalls> denied(std::in_place, reads_failing(EACCES));
  CollectionsStore store(path);
  EXPECT_EQ(collections_read_problem(store), StoreProblem::AccessDenied);
  EXPECT_TRUE(collections_snapshot(store).empty());
  RecordedEvents recorded;
  const CommandResult create = collection_create(store, recorded.recorder(), {"New", "star", "blue"}, false);
  EXPECT_EQ(create.error, read_problem_text(kCollectionsNoun, StoreProblem::AccessDenied));
  EXPECT_EQ(recorded.texts(), std::vector<std::string>{kFailed});
  EXPECT_EQ(collections_all(store).value, Json::array());
  // Rule additions fail with the same text and are not marked as a missing collection.
  const auto outcomes = add_captures_to_collection(store, {{"a", "x"}, {"missing", "y"}});
  for (const auto& outcome : outcomes) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.collection_missing);
    EXPECT_EQ(outcome.error, create.error);
  }
  // Removing a capture while the file is unreadable writes nothing; the file still holds its first
  // text.
  remove_captures_from_collections(store, "x");
  EXPECT_EQ(read_file(path), on_disk);

  // With reads working again, the next edit rereads the file first: Ant and Zed come back beside
  // Mid.
  denied.reset();
  const CommandResult created = collection_create(store, recorded.recorder(), {"Mid", "star", "blue"}, false);
  ASSERT_TRUE(created.ok) << created.error;
  EXPECT_EQ(names(collections_snapshot(store)), (std::vector<std::string>{"Ant", "Mid", "Zed"}));
  EXPECT_EQ(collections_read_problem(store), std::nullopt);
}

TEST_F(CollectionCommands, CreateUpdateDeleteTable) {
  struct Step {
    const char* command;
    Json args;
    std::string reply;  // compact reply or error text; "*" when the reply is checked below
    std::vector<std::string> events;
    bool writes;
  };
  const std::string clash = "A Collection named \u201Cwork\u201D already exists.";
  // Steps run in order on one store, each seeing what earlier ones left; work_id and home_id are
  // filled in from the create replies.
  const std::vector<Step> steps = {
      {"create",
       {{"name", "\u2003 Work \u00A0"}, {"icon", "star"}, {"color", "blue"}, {"withCaptures", true}},
       "*",
       {R"({"name":"collection_created","props":{"with_captures":true}} x1)"},
       true},
      {"create", {{"name", "work"}, {"icon", "star"}, {"color", "blue"}}, clash, {kFailed}, false},
      {"create",
       {{"name", " \t"}, {"icon", "star"}, {"color", "blue"}},
       "Please enter a name for the Collection.",
       {kFailed},
       false},
      {"create",
       {{"name", "Home"}, {"icon", "spaceship"}, {"color", "blue"}, {"withCaptures", nullptr}},
       "*",
       {R"({"name":"collection_created","props":{"with_captures":false}} x1)"},
       true},
      {"update work",
       {{"name", "WORK"}, {"icon", "star"}, {"color", "blue"}},
       "null",
       {R"({"name":"collection_updated","props":{"change":"renamed"}} x1)"},
       true},
      {"update work", {{"name", " WORK "}, {"icon", "star"}, {"color", "blue"}}, "null", {}, false},
      {"update work",
       {{"name", "WORK"}, {"icon", "star"}, {"color", "pink"}},
       "null",
       {R"({"name":"collection_updated","props":{"change":"appearance"}} x1)"},
       true},
      {"update work",
       {{"name", "Jobs"}, {"icon", "book"}, {"color", "pink"}},
       "null",
       {R"({"name":"collection_updated","props":{"change":"both"}} x1)"},
       true},
      {"update home",
       {{"name", "Home"}, {"icon", "not-an-icon"}, {"color", "blue"}},
       "null",
       {R"({"name":"collection_updated","props":{"change":"appearance"}} x1)"},
       false},
      {"update home",
       {{"name", "jobs"}, {"icon", "folder"}, {"color", "blue"}},
       "A Collection named \u201Cjobs\u201D already exists.",
       {kFailed},
       false},
      {"update missing",
       {{"name", ""}, {"icon", "folder"}, {"color", "blue"}},
       "Please enter a name for the Collection.",
       {kFailed},
       false},
      {"update missing",
       {{"name", "Jobs"}, {"icon", "folder"}, {"color", "blue"}},
       "A Collection named \u201CJobs\u201D already exists.",
       {kFailed},
       false},
      {"update missing",
       {{"name", "Other"}, {"icon", "folder"}, {"color", "blue"}},
       "That Collection no longer exists.",
       {kFailed},
       false},
      {"delete missing", Json::object(), "That Collection no longer exists.", {kFailed}, false},
      {"delete home", Json::object(), "null", {R"({"name":"collection_deleted"} x1)"}, true},
  };
  // The first name is trimmed of an em space and a no-break space to Work, so "work" then clashes
  // ignoring case. Trimming " WORK " gives the current name: no change, no event, no write. The
  // rows against c0 show the order of checks: an empty name first, then a name clash, then the
  // missing collection.
  const fs::path path = root / "collections.json";
  CollectionsStore store(path);
  std::string work_id;
  std::string home_id;
  int step_number = 0;
  for (const Step& step : steps) {
    const std::string label = std::to_string(step_number++) + " " + step.command;
    RecordedEvents recorded;
    const ino_t before = inode_of(path);
    const Json& args = step.args;
    // A field missing from the step's arguments becomes empty text.
    const CollectionLook look{args.value("name", ""), args.value("icon", ""), args.value("color", "")};
    const std::string command = step.command;
    CommandResult result;
    if (command == "create") {
      // Only a literal true asks for captures; null or absence reads as false.
      const bool with_captures = args.contains("withCaptures") && args["withCaptures"] == true;
      result = collection_create(store, recorded.recorder(), look, with_captures);
    } else {
      const std::string target = command.substr(command.find(' ') + 1);
      // c0 is an id no step creates, so it names a collection that does not exist.
      const std::string id = target == "work" ? work_id : target == "home" ? home_id : "c0";
      result = command.starts_with("update") ? collection_update(store, recorded.recorder(), id, look)
                                             : collection_delete(store, recorded.recorder(), id);
    }
    if (step.reply == "*") {
      ASSERT_TRUE(result.ok) << label << ": " << result.error;
      const Json& created = result.value;
      // A created collection comes back whole, with a 33 character id and no members; its name
      // tells which id to keep.
      EXPECT_EQ(created.at("id").get<std::string>().size(), 33u);
      EXPECT_EQ(created.at("members"), Json::array());
      (created.at("name") == "Work" ? work_id : home_id) = created.at("id").get<std::string>();
    } else {
      EXPECT_EQ(result.ok ? compact_json_text(result.value) : result.error, step.reply) << label;
    }
    EXPECT_EQ(recorded.texts(), step.events) << label;
    // A write shows as a new inode; before is taken per step, so only that step's save counts.
    EXPECT_EQ(inode_of(path) != before, step.writes) << label;
  }
  // Work was renamed to Jobs with book and pink, and Home was deleted, leaving one.
  const std::vector<Collection> left = collections_snapshot(store);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].name, "Jobs");
  EXPECT_EQ(left[0].icon, "book");
  EXPECT_EQ(left[0].color, "pink");
}

TEST_F(CollectionCommands, CreatedCollectionsAreListedByName) {
  CollectionsStore store(root / "collections.json");
  // Created out of order, then listed in natural name order.
  for (const char* name : {"Shots 10", "Shots 9", "Shots 2"}) {
    ASSERT_TRUE(collection_create(store, {}, {name, "star", "blue"}, false).ok);
  }
  const Json all = collections_all(store).value;
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].at("name"), "Shots 2");
  EXPECT_EQ(all[2].at("name"), "Shots 10");
  EXPECT_EQ(all[0].at("icon"), "star");
}

TEST(CollectionIds, UniqueAcrossThreads) {
  // Each thread fills its own vector, so the threads write to no shared vector while they run.
  std::vector<std::vector<std::string>> made(8);
  std::vector<std::thread> threads;
  threads.reserve(made.size());
  for (auto& ids : made) {
    threads.emplace_back([&ids] {
      // Eight threads of 2000 each: every id must be c plus 32 lowercase hex digits, and all 16000
      // distinct.
      for (int i = 0; i < 2000; ++i) ids.push_back(new_collection_id({}));
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& ids : made) {
    for (const std::string& id : ids) {
      ASSERT_EQ(id.size(), 33u);
      ASSERT_EQ(id[0], 'c');
      ASSERT_EQ(id.find_first_not_of("0123456789abcdef", 1), std::string::npos) << id;
      distinct.insert(id);
    }
  }
  EXPECT_EQ(distinct.size(), 8u * 2000u);
}

TEST_F(Memberships, AddAndRemoveTable) {
  const fs::path path = root / "collections.json";
  // K starts with C added at 10 and D at 20; later steps check that earlier members keep these
  // times.
  seed(path, {collection("k", "K", {{"C", 10}, {"D", 20}})});
  CollectionsStore store(path);
  struct Step {
    const char* command;
    Json args;
    std::string reply;
    std::vector<std::string> members;
    std::vector<std::string> events;
    bool writes;
  };
  const auto added = [](std::uint32_t count) {
    return R"({"name":"collection_membership_changed","props":{"action":"added","via":"menu"}} x)" +
           std::to_string(count);
  };
  // New members go to the front in the order asked, a capture named twice in one call counts once,
  // and a call that changes nothing does not write. Only the menu and drag calls here record an
  // event, whose x suffix is the count changed; the keyboard add and the one without via record
  // none.
  const std::vector<Step> steps = {
      {"add",
       {{"id", "k"}, {"captureIds", {"A", "B", "A"}}, {"via", "menu"}},
       "2",
       {"A", "B", "C", "D"},
       {added(2)},
       true},
      {"add", {{"id", "k"}, {"captureIds", {"C", "A"}}, {"via", "menu"}}, "0", {"A", "B", "C", "D"}, {}, false},
      {"add", {{"id", "k"}, {"captureIds", {"E"}}, {"via", "keyboard"}}, "1", {"E", "A", "B", "C", "D"}, {}, true},
      {"add", {{"id", "k"}, {"captureIds", {"F"}}}, "1", {"F", "E", "A", "B", "C", "D"}, {}, true},
      {"add",
       {{"id", "nope"}, {"captureIds", {"G"}}, {"via", "menu"}},
       "That Collection no longer exists.",
       {"F", "E", "A", "B", "C", "D"},
       {kFailed},
       false},
      {"remove",
       {{"id", "k"}, {"captureIds", {"X", "Y"}}, {"via", "drag"}},
       "0",
       {"F", "E", "A", "B", "C", "D"},
       {},
       false},
      {"remove",
       {{"id", "k"}, {"captureIds", {"E", "C", "E"}}, {"via", "drag"}},
       "2",
       {"F", "A", "B", "D"},
       {R"({"name":"collection_membership_changed","props":{"action":"removed","via":"drag"}} x2)"},
       true},
      {"remove",
       {{"id", "nope"}, {"captureIds", Json::array()}},
       "That Collection no longer exists.",
       {"F", "A", "B", "D"},
       {kFailed},
       false},
  };
  int step_number = 0;
  for (const Step& step : steps) {
    const std::string label = std::to_string(step_number++) + " " + step.command;
    RecordedEvents recorded;
    const ino_t before = inode_of(path);
    const Json& args = step.args;
    // via is optional and passed on only when the step has one.
    const MembershipChange change{args.at("id"), args.at("captureIds"),
                                  args.contains("via") ? std::optional<std::string>(args["via"]) : std::nullopt};
    const CommandResult result = std::string(step.command) == "add"
                                     ? collection_add(store, recorded.recorder(), change)
                                     : collection_remove(store, recorded.recorder(), change);
    EXPECT_EQ(result.ok ? compact_json_text(result.value) : result.error, step.reply) << label;
    // K is the store's only collection, so at(0) is always it.
    EXPECT_EQ(member_ids(collections_snapshot(store).at(0)), step.members) << label;
    EXPECT_EQ(recorded.texts(), step.events) << label;
    EXPECT_EQ(inode_of(path) != before, step.writes) << label;
  }
  const auto members = collections_snapshot(store).at(0).members;
  EXPECT_EQ(members[1].addedAt, members[2].addedAt) << "A and B were added by one call";
  EXPECT_EQ(members[3].addedAt, 20) << "D keeps its time";
}

TEST_F(Memberships, RuleAdditionsGoInOneEdit) {
  const fs::path path = root / "collections.json";
  seed(path, {collection("k", "K", {{"C", 1}, {"D", 2}}), collection("j", "J")});
  CollectionsStore store(path);
  // Pairs of collection id and capture id, applied in one edit; each pair gets its own outcome, in
  // the order given.
  const auto outcomes =
      add_captures_to_collection(store, {{"k", "A"}, {"gone", "A"}, {"k", "B"}, {"k", "C"}, {"j", "A"}, {"k", "A"}});
  ASSERT_EQ(outcomes.size(), 6u);
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    // Only the pair naming gone fails, and it alone is marked as a missing collection; C, already
    // in k, and the repeated A still count as ok.
    EXPECT_EQ(outcomes[i].ok, i != 1) << i;
    EXPECT_EQ(outcomes[i].collection_missing, i == 1) << i;
  }
  EXPECT_EQ(outcomes[1].error, "the Collection this rule adds captures to no longer exists");
  const auto list = collections_snapshot(store);
  // Collections are sorted by name, so J comes first; k gains A and then B, each put ahead of what
  // was there, giving B, A, C, D.
  EXPECT_EQ(member_ids(list[1]), (std::vector<std::string>{"B", "A", "C", "D"}));
  EXPECT_EQ(member_ids(list[0]), (std::vector<std::string>{"A"}));

  platform::ScopedFileCalls failing(renames_failing(EIO));
  // When the one save fails, every pair fails with the save error, even the one for the missing
  // collection, and k is unchanged.
  const auto failed = add_captures_to_collection(store, {{"k", "Z"}, {"gone", "Z"}});
  for (const auto& outcome : failed) {
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.collection_missing);
    EXPECT_EQ(outcome.error, "Your Collections could not be saved: Input/output error");
  }
  EXPECT_EQ(member_ids(collections_snapshot(store)[1]), (std::vector<std::string>{"B", "A", "C", "D"}));
}

// The one rule by which records follow a capture's new id: the record and the memberships go together, keeping
// each member's place and time, and only to an id with no records of its own (a record or a membership), whose
// records stay as they were. When collections.json cannot be saved (the disk full at its rename), neither goes.
TEST_F(Memberships, RecordsFollowANewIdTogetherAndNeverOverAnotherCapturesRecords) {
  const CapturePlace moved_to{"/home/me/Glimbra", "Trip/x.png"};
  struct Case {
    std::string name;
    std::string to;                     // the new id: N has nothing, Y a record of its own, M a membership only
    std::string from;                   // X has a record and memberships, Q memberships only
    std::optional<int> failing_rename;  // errno of the collections file's rename
    bool carried;
    std::optional<std::string> failure;
  };
  const std::string full = "Your Collections could not be saved: No space left on device";
  const std::vector<Case> cases = {
      {"to an id without records", "N", "X", std::nullopt, true, std::nullopt},
      {"memberships only, to an id without records", "N", "Q", std::nullopt, true, std::nullopt},
      {"to an id with a record of its own", "Y", "X", std::nullopt, false, std::nullopt},
      {"to an id that is in a collection", "M", "X", std::nullopt, false, std::nullopt},
      {"when the collections cannot be saved", "N", "X", ENOSPC, false, full},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    const fs::path folder = root / one.name;
    fs::create_directories(folder);
    const fs::path path = folder / "collections.json";
    // X is in both collections and gets a record; P, Q and M are members only; Y gets a record
    // only.
    seed(path,
         {collection("one", "One", {{"P", 1}, {"X", 2}, {"Q", 3}}), collection("two", "Two", {{"M", 4}, {"X", 5}})});
    CollectionsStore collections(path);
    MetadataStoreHandle metadata = open_metadata_store(folder / "library-metadata.json");
    CaptureMetadata record;
    record.notes = "x";
    metadata_set_one(*metadata.store, "X", record);
    record.notes = "y";
    metadata_set_one(*metadata.store, "Y", record);
    // Snapshots taken before the carry are what a refused carry must leave as they were.
    const std::vector<Collection> before = collections_snapshot(collections);
    const CaptureMetadata from_before = metadata_get(*metadata.store, one.from);
    const CaptureMetadata to_before = metadata_get(*metadata.store, one.to);

    Carry carry;
    {
      std::optional<platform::ScopedFileCalls> failing;
      if (one.failing_rename) failing.emplace(renames_failing(*one.failing_rename));
      // The carry runs with the failing rename in place, if any; outside this block the real calls
      // return.
      carry = rekey_captures(*metadata.store, collections, {{one.from, one.to, moved_to}});
    }
    EXPECT_EQ(carry.carried, one.carried ? 1u : 0u);
    EXPECT_EQ(carry.failure, one.failure);
    const std::vector<Collection> after = collections_snapshot(collections);
    EXPECT_EQ(std::get<std::vector<Collection>>(load_collections_store(path)), after)
        << "memory is what the file holds";
    if (!one.carried) {
      EXPECT_EQ(after, before);
      // A record that went back keeps the new place, so the next start finds its capture there.
      CaptureMetadata kept = from_before;
      if (one.failure) kept.place = moved_to;
      EXPECT_EQ(metadata_get(*metadata.store, one.from), kept);
      EXPECT_EQ(metadata_get(*metadata.store, one.to), to_before);
      continue;
    }
    // The expected lists are the old ones with from replaced by to wherever it appears.
    std::vector<Collection> expected = before;
    for (Collection& list : expected) {
      for (Member& member : list.members) {
        if (member.captureId == one.from) member.captureId = one.to;
      }
    }
    EXPECT_EQ(after, expected);
    CaptureMetadata carried = from_before;
    // Only a record with content takes the new place; Q has no record, so N stays empty.
    if (!is_empty_record(from_before)) carried.place = moved_to;
    EXPECT_EQ(metadata_get(*metadata.store, one.to), carried);
    // The old id is left with no record.
    EXPECT_TRUE(is_empty_record(metadata_get(*metadata.store, one.from)));
  }
}

// The collections cannot be saved, and the record cannot go back to the old id, which took a record of its own while
// the collections were being written: the carried record and the memberships are apart, and the failure says so
// rather than only that the collections were not saved.
TEST_F(Memberships, ARecordThatCannotGoBackToItsMembershipsIsSaid) {
  const fs::path path = root / "collections.json";
  seed(path, {collection("one", "One", {{"X", 1}})});
  CollectionsStore collections(path);
  MetadataStoreHandle metadata = open_metadata_store(root / "library-metadata.json");
  CaptureMetadata record;
  record.notes = "carried";
  metadata_set_one(*metadata.store, "X", record);
  platform::FileCalls calls = platform::system_file_calls();
  // Lets every rename through except the collections file's; that one first gives X a record of
  // its own and then fails with ENOSPC, so the carried record has nowhere to go back to.
  calls.rename = [&](const char* from, const char* to) {
    if (fs::path(to).filename() != "collections.json") return platform::system_file_calls().rename(from, to);
    CaptureMetadata own;
    own.notes = "its own";
    metadata_set_one(*metadata.store, "X", own);
    errno = ENOSPC;
    return -1;
  };
  Carry carry;
  {
    const platform::ScopedFileCalls disk_full(calls);
    carry = rekey_captures(*metadata.store, collections, {{"X", "N", {}}});
  }
  EXPECT_EQ(carry.carried, 0u);
  EXPECT_EQ(carry.failure,
            "Your Collections could not be saved: No space left on device. Favorites, tags and notes that had already "
            "followed their captures could not be put back with their Collections.");
  // N keeps the carried notes, X keeps its own, and the membership still names X.
  EXPECT_EQ(metadata_get(*metadata.store, "N").notes, "carried");
  EXPECT_EQ(metadata_get(*metadata.store, "X").notes, "its own");
  EXPECT_EQ(member_ids(collections_snapshot(collections).at(0)), std::vector<std::string>{"X"});
}

// Many captures carried at once cost one write of the collections; a capture that kept its id takes its new place
// and writes nothing.
TEST_F(Memberships, ABatchCarryWritesTheCollectionsOnce) {
  const fs::path path = root / "collections.json";
  seed(path, {collection("one", "One", {{"A", 1}, {"B", 2}, {"C", 3}})});
  CollectionsStore collections(path);
  MetadataStoreHandle metadata = open_metadata_store(root / "library-metadata.json");
  CaptureMetadata record;
  record.isFavorite = true;
  metadata_set_one(*metadata.store, "C", record);
  const CapturePlace there{"/home/me/Pictures/Screenshots", "c.png"};
  const ino_t first = inode_of(path);
  // Same old and new id: only the record's place changes, and the collections file is not
  // rewritten.
  EXPECT_EQ(rekey_capture(*metadata.store, collections, "C", "C", there), std::nullopt);
  EXPECT_EQ(inode_of(path), first);
  EXPECT_EQ(metadata_get(*metadata.store, "C").place, there);

  int renames = 0;
  platform::FileCalls counting = platform::system_file_calls();
  // Counts renames onto collections.json, one per save, while every rename still goes through.
  counting.rename = [&](const char* from, const char* to) {
    if (fs::path(to).filename() == "collections.json") ++renames;
    return platform::system_file_calls().rename(from, to);
  };
  {
    const platform::ScopedFileCalls counted(counting);
    const Carry carry =
        rekey_captures(*metadata.store, collections, {{"A", "A2", {}}, {"B", "B2", {}}, {"C", "C2", {}}});
    EXPECT_EQ(carry.carried, 3u);
    EXPECT_EQ(carry.failure, std::nullopt);
  }
  // Three carries cost one save.
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(member_ids(collections_snapshot(collections).at(0)), (std::vector<std::string>{"A2", "B2", "C2"}));
  EXPECT_TRUE(metadata_get(*metadata.store, "C2").isFavorite);
}

TEST_F(Memberships, RecycledCaptureLeavesEveryCollectionInOneWrite) {
  const fs::path path = root / "collections.json";
  seed(path, {collection("a", "A", {{"R", 1}, {"S", 2}}), collection("b", "B", {{"R", 3}})});
  CollectionsStore store(path);
  {
    // The failed save leaves R in memory; the B list, second by name, still holds it.
    platform::ScopedFileCalls failing(renames_failing(EIO));
    remove_captures_from_collections(store, "R");
    EXPECT_EQ(member_ids(collections_snapshot(store)[1]), std::vector<std::string>{"R"});
  }
  // The retry removes R from both lists, and the file then matches memory.
  remove_captures_from_collections(store, "R");
  const auto list = collections_snapshot(store);
  EXPECT_EQ(member_ids(list[0]), std::vector<std::string>{"S"});
  // B is left as an empty collection rather than removed.
  EXPECT_TRUE(list[1].members.empty());
  const auto loaded = load_collections_store(path);
  EXPECT_EQ(std::get<std::vector<Collection>>(loaded), list);
}

TEST(RuleContext, FindProjectAndCollection) {
  const std::vector<RuleContextProject> projects = {{"p1", "Design"}, {"p2", "Docs"}};
  // A given id decides even when the name points elsewhere, and an unknown id finds nothing;
  // without an id the name must match exactly, case included.
  EXPECT_EQ(rule_context_find_project(projects, std::string("p2"), "Design"), "Docs");
  EXPECT_EQ(rule_context_find_project(projects, std::string("p9"), "Design"), std::nullopt);
  EXPECT_EQ(rule_context_find_project(projects, std::nullopt, "Design"), "Design");
  EXPECT_EQ(rule_context_find_project(projects, std::nullopt, "design"), std::nullopt);
}

TEST_F(CollectionsStoreTest, StoresStatusNamesTheSideStoresThatCannotBeRead) {
  // Both files are valid; only the reads fail.
  write_file(root / "library-metadata.json", R"({"captures":{}})");
  write_file(root / "collections.json", R"({"collections":[]})");
  // Both stores open while reads fail with EBUSY, so each reports InUse.
  std::optional<platform::ScopedFileCalls> busy(std::in_place, reads_failing(EBUSY));
  MetadataStoreHandle metadata = open_metadata_store(root / "library-metadata.json");
  CollectionsStore collections(root / "collections.json");
  const std::vector<GuardedStore> stores = {metadata_guarded_store(*metadata.store),
                                            collections_guarded_store(collections)};
  // Texts come in the order the stores are listed.
  EXPECT_EQ(stores_status_texts(stores), Json::array({read_problem_text(kMetadataNoun, StoreProblem::InUse),
                                                      read_problem_text(kCollectionsNoun, StoreProblem::InUse)}));
  // After the fault is lifted, the status call reports nothing and both read problems are clear.
  busy.reset();
  EXPECT_EQ(stores_status_texts(stores), Json::array());
  EXPECT_EQ(metadata_read_problem(*metadata.store), std::nullopt);
  EXPECT_EQ(collections_read_problem(collections), std::nullopt);
}

namespace {

// A side store as the table below drives it, whichever store it is.
struct DrivenStore {
  std::string store_name;
  std::string_view noun;
  std::function<std::size_t()> count;        // entries in memory
  std::function<void(int)> change_and_save;  // adds entry number n and writes the file
  GuardedStore guarded;
};

DrivenStore drive_metadata(const fs::path& path) {
  // Each lambda captures the shared handle so the store outlives this function; &store refers into
  // it.
  auto handle = std::make_shared<MetadataStoreHandle>(open_metadata_store(path));
  MetadataStore& store = *handle->store;
  return {"library-metadata", kMetadataNoun,
          [handle, &store] { return metadata_all_records(store).size() + project_appearances_snapshot(store).size(); },
          [handle, &store](int n) {
            CaptureMetadata record;
            record.notes = "added";
            ASSERT_TRUE(metadata_set_one(store, "added" + std::to_string(n), record).stored);
            // Metadata is saved by flushing; a false result means the flush succeeded.
            ASSERT_FALSE(flush_metadata_if_dirty(store));
          },
          metadata_guarded_store(store)};
}

DrivenStore drive_collections(const fs::path& path) {
  // Owned the same way as the metadata driver, through a shared pointer each lambda keeps.
  auto store = std::make_shared<CollectionsStore>(path);
  return {"collections", kCollectionsNoun, [store] { return collections_snapshot(*store).size(); },
          [store](int n) {
            ASSERT_EQ(edit_collections(*store,
                                       [n](std::vector<Collection>& list) {
                                         list.push_back(collection("added" + std::to_string(n), "Added"));
                                         return std::optional<CollectionError>();
                                       }),
                      std::nullopt);
          },
          collections_guarded_store(*store)};
}

DrivenStore drive_rules(const fs::path& path) {
  auto store = std::make_shared<rules::RulesStore>(path);
  return {"rules", kRulesNoun, [store] { return rules::rules_snapshot(*store).size(); },
          [store](int n) {
            ASSERT_EQ(rules::change_rules(*store,
                                          [n](std::vector<rules::Rule>& list) {
                                            rules::Rule rule;
                                            rule.id = "added" + std::to_string(n);
                                            rule.name = "Added";
                                            rule.isEnabled = true;
                                            list.push_back(std::move(rule));
                                          }),
                      std::nullopt);
          },
          rules::rules_guarded_store(*store)};
}

}  // namespace

// A rule as rules.json holds it, with the given condition and "isEnabled" value.
std::string good_rule(const std::string& id, const std::string& condition, const std::string& enabled = "true") {
  return R"({"id":")" + id + R"(","name":"Rule )" + id + R"(","isEnabled":)" + enabled + R"(,"condition":)" +
         condition + R"(,"action":{"kind":"favourite"},"createdAt":5,"appliedCount":0,"scope":"existingAndFuture",)" +
         R"("activeFrom":0})";
}

// Entries that do not read are left out as before, but the user hears of it, and the file as it was is
// kept beside the store before the first save that leaves them out, once.
TEST_F(CollectionsStoreTest, AFileWithEntriesThatDoNotReadIsKeptBeforeTheFirstSave) {
  const std::string good = R"({"id":"c1","name":"A","icon":"star","color":"blue","createdAt":5,"members":[]})";
  struct Case {
    const char* name;
    DrivenStore (*drive)(const fs::path&);
    const char* file_name;
    std::string text;
    // Entries that read. For example, 1 of 3 in the first row, where a text isFavorite and a
    // lastViewedAt of 2^63 each drop their record, and 2 of 4 rules once a text enabled flag and
    // an unknown condition kind drop theirs.
    std::size_t loaded;
    // Whether the status shows the left-out notice for this file.
    bool left_out;
  };
  // Records that are empty, like {} or tags of one space, vanish without any notice, and an empty
  // project list is accepted.
  const std::vector<Case> cases = {
      {"metadata records of the wrong types", drive_metadata, "library-metadata.json",
       R"({"version":1,"captures":{"good":{"isFavorite":true},"yes":{"isFavorite":"yes"},
           "late":{"lastViewedAt":9223372036854775808}}})",
       1, true},
      {"project look without a colour", drive_metadata, "library-metadata.json",
       R"({"captures":{"a":{"notes":"x"}},"projects":{"p":{"icon":"star"},"q":{"icon":"star","color":"red"}}})", 2,
       true},
      {"only empty records and an empty project list", drive_metadata, "library-metadata.json",
       R"({"captures":{"a":{"notes":"x"},"empty":{},"blank":{"tags":[" "]}},"projects":[]})", 1, false},
      {"collections without an icon or with a fractional time", drive_collections, "collections.json",
       R"({"collections":[)" + good +
           R"(,{"id":"c2","name":"B","color":"blue","createdAt":5,"members":[]},
              {"id":"c3","name":"C","icon":"star","color":"blue","createdAt":1.5,"members":[]}]})",
       1, true},
      {"collections that all read", drive_collections, "collections.json",
       R"({"collections":[{"id":"c1","name":"A","icon":"spaceship","color":"blue","createdAt":5,
           "members":[{"captureId":"x","addedAt":1},{"captureId":"x","addedAt":2}]}]})",
       1, false},
      {"rules switched on by a text or acting on a condition from a newer version", drive_rules, "rules.json",
       R"({"version":1,"rules":[)" + good_rule("r1", R"({"kind":"isScreenshot"})") + "," +
           good_rule("r2", R"({"kind":"isScreenshot"})", R"("yes")") + "," +
           good_rule("r3", R"({"kind":"takenAtNight"})") + "," +
           good_rule("r4", R"({"kind":"formatIs","format":"png"})") + "]}",
       2, true},
      {"rules that all read", drive_rules, "rules.json",
       R"({"version":1,"rules":[)" + good_rule("r1", R"({"kind":"isScreenshot"})") + "]}", 1, false},
      // A key given again counts with its last value; what the earlier one held is left out the same way.
      {"metadata with its captures given again", drive_metadata, "library-metadata.json",
       R"({"version":1,"captures":{"a":{"notes":"x"},"b":{"isFavorite":true}},"projects":{},"captures":{}})", 0, true},
      {"a record's notes and a capture given twice", drive_metadata, "library-metadata.json",
       R"({"captures":{"a":{"notes":"x","notes":"y"},"b":{"notes":"1"},"b":{"notes":"2"}}})", 2, true},
      {"collections given again", drive_collections, "collections.json",
       R"({"version":1,"collections":[)" + good + R"(],"collections":[]})", 0, true},
      {"rules given again", drive_rules, "rules.json",
       R"({"version":1,"rules":[)" + good_rule("r1", R"({"kind":"isScreenshot"})") + R"(],"rules":[]})", 0, true},
  };
  // Each case gets its own folder, so copies and reloads never see another case's file.
  for (const auto& c : cases) {
    const fs::path folder = root / c.name;
    fs::create_directories(folder);
    const fs::path path = folder / c.file_name;
    write_file(path, c.text);
    {
      // The block ends the first store before a second one loads the same file.
      DrivenStore store = c.drive(path);
      EXPECT_EQ(store.count(), c.loaded) << c.name;
      const std::vector<GuardedStore> stores = {store.guarded};
      EXPECT_EQ(stores_status_texts(stores),
                c.left_out ? Json::array({dropped_entries_text(store.noun)}) : Json::array())
          << c.name;
      EXPECT_TRUE(store_problems(stores).empty()) << c.name << ": a notice, not a problem that holds rules back";
      EXPECT_TRUE(set_aside_copies(folder, store.store_name).empty()) << c.name << ": nothing kept before a save";

      // The first save keeps the file as it was, byte for byte, beside the store, and only when
      // something was left out.
      store.change_and_save(1);
      const auto kept = set_aside_copies(folder, store.store_name);
      ASSERT_EQ(kept.size(), c.left_out ? 1u : 0u) << c.name;
      if (c.left_out) {
        EXPECT_EQ(read_file(kept[0]), c.text) << c.name;
      }
      store.change_and_save(2);
      EXPECT_EQ(set_aside_copies(folder, store.store_name).size(), kept.size()) << c.name << ": kept once";
    }
    // After the store is let go, a fresh load finds the two added entries and, with only good
    // entries left, no notice.
    DrivenStore again = c.drive(path);
    EXPECT_EQ(again.count(), c.loaded + 2) << c.name;
    const std::vector<GuardedStore> stores = {again.guarded};
    EXPECT_EQ(stores_status_texts(stores), Json::array()) << c.name;
  }
  EXPECT_EQ(dropped_entries_text(kCollectionsNoun),
            "Glimbra Pro couldn\u2019t read part of your Collections, so that part is left out. Nothing has been lost: "
            "before saving over the file, Glimbra Pro keeps a copy of it in the same folder, with \u201Ccorrupt\u201D "
            "in its name.");
}

// A file that cannot be used at all is set aside whole, byte for byte, and the user is told, whichever store it is;
// one above the read limit is moved aside unread and is never tried again. The store goes on, empty and readable.
TEST_F(CollectionsStoreTest, AWholeFileThatCannotBeUsedIsSetAsideAndSaid) {
  constexpr std::size_t kLimit = 4096;
  // Lowers the read limit to 4096 bytes for this test.
  const ScopedMaxStoreBytes limit(kLimit);
  const std::string good = R"({"id":"c1","name":"A","icon":"star","color":"blue","createdAt":5,"members":[]})";
  struct Store {
    DrivenStore (*drive)(const fs::path&);
    const char* file_name;
    std::string text;
  };
  const std::vector<Store> stores = {
      {drive_metadata, "library-metadata.json", R"({"version":1,"captures":{"a":{"notes":"x"}}})"},
      {drive_collections, "collections.json", R"({"version":1,"collections":[)" + good + "]}"},
      {drive_rules, "rules.json", R"({"version":1,"rules":[)" + good_rule("r1", R"({"kind":"isScreenshot"})") + "]}"},
  };
  // Each turns a good file into one that cannot be used; the extra member goes last in the top-level object.
  const auto with_member = [](const std::string& text, const std::string& member) {
    // Drops the closing brace and appends a member named z, so the damage sits inside an otherwise
    // well-formed object.
    return text.substr(0, text.size() - 1) + ",\"z\":" + member + "}";
  };
  struct Damage {
    const char* name;
    std::function<std::string(const std::string&)> damage;
    StoreFileState state;
  };
  // Every damage but the last is set aside as unusable; the last adds 4096 spaces, so the file is
  // over the limit and is moved aside unread as TooLarge. 1e400 is beyond the range of a double.
  const std::vector<Damage> damages = {
      {"cut short", [](const std::string& text) { return text.substr(0, text.size() / 2); }, StoreFileState::SetAside},
      {"not UTF-8", [&](const std::string& text) { return with_member(text, "\"\xC3\x28\""); },
       StoreFileState::SetAside},
      {"NaN", [&](const std::string& text) { return with_member(text, "NaN"); }, StoreFileState::SetAside},
      {"1e400", [&](const std::string& text) { return with_member(text, "1e400"); }, StoreFileState::SetAside},
      {"nested 200 deep",
       [&](const std::string& text) { return with_member(text, std::string(200, '[') + std::string(200, ']')); },
       StoreFileState::SetAside},
      {"a NUL after the object", [](const std::string& text) { return text + std::string(1, '\0'); },
       StoreFileState::SetAside},
      {"above the read limit", [](const std::string& text) { return text + std::string(kLimit, ' '); },
       StoreFileState::TooLarge},
  };
  // Every damage is tried on each of the three stores, each pair in its own folder.
  for (const Store& one : stores) {
    for (const Damage& damage : damages) {
      const std::string name = std::string(one.file_name) + ", " + damage.name;
      SCOPED_TRACE(name);
      const fs::path folder = root / name;
      fs::create_directories(folder);
      const fs::path path = folder / one.file_name;
      const std::string text = damage.damage(one.text);
      write_file(path, text);
      {
        DrivenStore store = one.drive(path);
        // A store whose file was set aside starts with no entries.
        EXPECT_EQ(store.count(), 0u);
        // Setting aside moves the file, so nothing is left at the store's own path.
        EXPECT_FALSE(fs::exists(path));
        const auto kept = set_aside_copies(folder, store.store_name);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_file(kept[0]), text);
        const std::vector<GuardedStore> guarded = {store.guarded};
        // The notice depends on the state: SetAside for damaged text, TooLarge for the oversized
        // file.
        EXPECT_EQ(stores_status_texts(guarded), Json::array({*store_file_notice(store.noun, damage.state)}));
        EXPECT_TRUE(store_problems(guarded).empty()) << "nothing is left for the poller to try again";

        int opens = 0;
        {
          // Counts opens of the path during a recovery check and a status call; zero shows that
          // neither goes back to the file.
          const platform::ScopedFileCalls counted(glimbra::testing::faulty_file_calls(
              {glimbra::testing::acting(glimbra::testing::FileCall::open, 0, path.string(), [&opens] { ++opens; })}));
          // The recovery check reports nothing to recover.
          EXPECT_FALSE(stores_recovery_check(
              guarded, [] {}, [] {}));
          stores_status_texts(guarded);
        }
        EXPECT_EQ(opens, 0);

        // Saving entry 1 writes a new file at the path.
        store.change_and_save(1);
        EXPECT_EQ(set_aside_copies(folder, store.store_name).size(), 1u) << "set aside once, never copied again";
      }
      DrivenStore again = one.drive(path);
      // The reloaded store has just the one entry saved after the damage.
      EXPECT_EQ(again.count(), 1u);
      const std::vector<GuardedStore> guarded = {again.guarded};
      EXPECT_EQ(stores_status_texts(guarded), Json::array());
    }
  }
}

TEST_F(CollectionsStoreTest, AFileThatCannotBeKeptAsideIsNotSavedOver) {
  const fs::path path = root / "collections.json";
  // c2 lacks most of its fields, so it is dropped, and the first save must first keep a copy.
  const std::string text = R"({"collections":[{"id":"c2","name":"B"}]})";
  write_file(path, text);
  // The store loads, leaving c2 out, and holds no collections.
  CollectionsStore store(path);
  // add runs twice: once with the copy refused, once after.
  const auto add = [&] {
    return edit_collections(store, [](std::vector<Collection>& list) {
      list.push_back(collection("c1", "A"));
      return std::optional<CollectionError>();
    });
  };
  {
    // Opening the copy for writing fails; the store itself still reads.
    platform::FileCalls calls = platform::system_file_calls();
    // Fails every exclusive open with EACCES and lets all other opens through.
    calls.open = [](const char* name, int flags, mode_t mode) {
      if ((flags & O_EXCL) != 0) {
        errno = EACCES;
        return -1;
      }
      return platform::system_file_calls().open(name, flags, mode);
    };
    platform::ScopedFileCalls denied(calls);
    const auto error = add();
    ASSERT_TRUE(error);
    EXPECT_EQ(collection_error_text(*error), "Your Collections could not be saved: Permission denied");
  }
  // With no copy kept, the save is refused: the file is unchanged and c1 is not in memory.
  EXPECT_EQ(read_file(path), text);
  EXPECT_TRUE(collections_snapshot(store).empty());
  // Once opens work, the same edit saves, having kept exactly one copy.
  EXPECT_EQ(add(), std::nullopt);
  EXPECT_EQ(set_aside_copies(root, "collections").size(), 1u);
}

TEST_F(CollectionsStoreTest, AnEditThatWouldTakeTheFileOverTheLimitIsRefused) {
  constexpr std::size_t kLimit = 1 << 20;
  const ScopedMaxStoreBytes limit(kLimit);
  const fs::path path = root / "collections.json";
  CollectionsStore store(path);
  // One collection of a thousand members is about 80 KB of file.
  const auto add_big = [&](int n) {
    // Each collection has 1000 members whose ids, 1000000 * n + i, are unique across collections.
    return edit_collections(store, [n](std::vector<Collection>& list) {
      Collection big = collection("c" + std::to_string(n), "Big " + std::to_string(n));
      for (int i = 0; i < 1000; ++i) big.members.push_back({"f" + std::to_string(1000000 * n + i), 1767225600000});
      list.push_back(std::move(big));
      return std::optional<CollectionError>();
    });
  };
  int added = 0;
  std::optional<CollectionError> error;
  while (!(error = add_big(added))) ASSERT_LT(++added, 100);
  EXPECT_EQ(collection_error_text(*error), "Your Collections could not be saved: File too large");
  // The refused collection is not kept in memory, and the file holds the last list that fit.
  EXPECT_EQ(collections_snapshot(store).size(), static_cast<std::size_t>(added));
  const auto size = fs::file_size(path);
  EXPECT_LE(size, kLimit);
  EXPECT_GT(size, kLimit - 100000) << "filled to within one collection of the limit";

  // A new store reads the file at this size without any read problem.
  CollectionsStore restarted(path);
  EXPECT_EQ(collections_read_problem(restarted), std::nullopt);
  EXPECT_EQ(collections_snapshot(restarted).size(), static_cast<std::size_t>(added));
}
