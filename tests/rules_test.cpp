// Rules: the strict reader and the exact bytes of rules.json, the condition and candidate tests, the readiness
// count and answers, the order of a run over a real scanned folder (with file calls made to fail), captures still
// being written, the failure record and notices, the worker that merges requests and comes back later, and rules
// following a renamed project.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collections/collections_store.h"
#include "collections/memberships.h"
#include "embedded/download_source.h"
#include "fileops/capture_ids.h"
#include "fileops/capture_moves.h"
#include "fileops/move_journal.h"
#include "fileops/project_commands.h"
#include "fileops/quiet_period.h"
#include "library/library.h"
#include "library/library_handle.h"
#include "metadata/metadata_store.h"
#include "platform/file_calls.h"
#include "rules/matching.h"
#include "rules/project_follow.h"
#include "rules/readiness.h"
#include "rules/rule.h"
#include "rules/rule_failures.h"
#include "rules/rules_run.h"
#include "rules/rules_store.h"
#include "rules/rules_worker.h"
#include "stores/store_file.h"
#include "support/capture_fixtures.h"
#include "support/file_faults.h"
#include "support/piece_writer.h"
#include "support/temp_folder.h"
#include "support/wait.h"

namespace glimbra {
namespace {

namespace fs = std::filesystem;
using namespace rules;

const std::string kId1 = "r0123456789abcdef0123456789abcdef";
const std::string kId2 = "r00000000000000000000000000000002";
const std::string kId3 = "r00000000000000000000000000000003";
const std::string kId4 = "r00000000000000000000000000000004";

Json rule_json() {
  return Json::parse(R"({"id":"r1","name":"Shots","isEnabled":true,"condition":{"kind":"isScreenshot"},
    "action":{"kind":"favourite"},"createdAt":-5,"activeFrom":7})");
}

Rule make_rule(std::string id, Condition condition, Action action) {
  Rule rule;
  rule.id = std::move(id);
  rule.name = "Rule";
  rule.isEnabled = true;
  rule.condition = std::move(condition);
  rule.action = std::move(action);
  return rule;
}

TEST(RuleReader, AcceptsWhatTheFileHoldsAndRefusesEveryOtherType) {
  struct Case {
    std::string name;
    std::function<void(Json&)> change;
    bool reads;
  };
  const std::vector<Case> cases = {
      {"as written", [](Json&) {}, true},
      {"unknown keys are ignored",
       [](Json& j) {
         j["extra"] = {1, 2};
       },
       true},
      {"appliedCount and scope may be missing", [](Json&) {}, true},
      {"activeFrom missing", [](Json& j) { j.erase("activeFrom"); }, false},
      {"createdAt missing", [](Json& j) { j.erase("createdAt"); }, false},
      {"name missing", [](Json& j) { j.erase("name"); }, false},
      {"isEnabled as a number", [](Json& j) { j["isEnabled"] = 1; }, false},
      {"createdAt with a fraction", [](Json& j) { j["createdAt"] = 1.5; }, false},
      {"createdAt beyond i64", [](Json& j) { j["createdAt"] = 18446744073709551615ull; }, false},
      {"negative appliedCount", [](Json& j) { j["appliedCount"] = -1; }, false},
      {"appliedCount null", [](Json& j) { j["appliedCount"] = nullptr; }, false},
      {"the largest appliedCount", [](Json& j) { j["appliedCount"] = 18446744073709551615ull; }, true},
      {"scope in another case", [](Json& j) { j["scope"] = "FutureOnly"; }, false},
      {"unknown condition kind",
       [](Json& j) {
         j["condition"] = {{"kind", "isPhoto"}};
       },
       false},
      {"formatIs without format",
       [](Json& j) {
         j["condition"] = {{"kind", "formatIs"}};
       },
       false},
      {"formatIs gif",
       [](Json& j) {
         j["condition"] = {{"kind", "formatIs"}, {"format", "gif"}};
       },
       false},
      {"megabytes negative",
       [](Json& j) {
         j["condition"] = {{"kind", "fileSizeGreaterThanMB"}, {"megabytes", -2}};
       },
       false},
      {"megabytes 0 reads (saving refuses it)",
       [](Json& j) {
         j["condition"] = {{"kind", "fileSizeGreaterThanMB"}, {"megabytes", 0}};
       },
       true},
      {"projectId null counts as absent",
       [](Json& j) {
         j["action"] = {{"kind", "moveToProject"}, {"project", "Trips"}, {"projectId", nullptr}};
       },
       true},
      {"projectId a number",
       [](Json& j) {
         j["action"] = {{"kind", "moveToProject"}, {"project", "Trips"}, {"projectId", 3}};
       },
       false},
      {"addTag without tag",
       [](Json& j) {
         j["action"] = {{"kind", "addTag"}};
       },
       false},
      {"action not an object", [](Json& j) { j["action"] = "favourite"; }, false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    Json value = rule_json();
    one.change(value);
    std::string error;
    const auto rule = rule_from_json(value, error);
    EXPECT_EQ(rule.has_value(), one.reads) << error;
    if (!one.reads) {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string error;
  const Rule read = *rule_from_json(rule_json(), error);
  EXPECT_EQ(read.appliedCount, 0u);
  EXPECT_EQ(read.scope, RuleScope::existingAndFuture);
  EXPECT_EQ(read.createdAt, -5);
  EXPECT_FALSE(rule_from_json(Json::array(), error));
}

class RulesStoreTest : public testing::TempFolderTest {
 protected:
  fs::path file() const { return root / "rules.json"; }
  std::vector<fs::path> set_aside() const { return testing::set_aside_copies(root, "rules"); }
};

TEST_F(RulesStoreTest, WritesTheExactBytes) {
  Rule rule = make_rule(kId1, ShapeIs{CaptureShape::veryTall}, MoveToProject{"Trips", "p1"});
  rule.createdAt = 1700000000000;
  rule.appliedCount = 3;
  rule.scope = RuleScope::futureOnly;
  rule.activeFrom = -1;
  const std::string expected =
      "{\n"
      "  \"version\": 1,\n"
      "  \"rules\": [\n"
      "    {\n"
      "      \"id\": \"r0123456789abcdef0123456789abcdef\",\n"
      "      \"name\": \"Rule\",\n"
      "      \"isEnabled\": true,\n"
      "      \"condition\": {\n"
      "        \"kind\": \"shapeIs\",\n"
      "        \"shape\": \"veryTall\"\n"
      "      },\n"
      "      \"action\": {\n"
      "        \"kind\": \"moveToProject\",\n"
      "        \"project\": \"Trips\",\n"
      "        \"projectId\": \"p1\"\n"
      "      },\n"
      "      \"createdAt\": 1700000000000,\n"
      "      \"appliedCount\": 3,\n"
      "      \"scope\": \"futureOnly\",\n"
      "      \"activeFrom\": -1\n"
      "    }\n"
      "  ]\n"
      "}";
  ASSERT_FALSE(write_rules_store(file(), {rule}));
  EXPECT_EQ(testing::read_file(file()), expected);
  ASSERT_FALSE(write_rules_store(file(), {}));
  EXPECT_EQ(testing::read_file(file()), "{\n  \"version\": 1,\n  \"rules\": []\n}");

  RulesStore store(file());
  ASSERT_FALSE(write_rules_store(file(), {rule}));
  EXPECT_TRUE(rules_snapshot(store).empty()) << "a file read once is not read again";
  RulesStore again(file());
  EXPECT_EQ(rules_snapshot(again), std::vector<Rule>{rule});
}

TEST_F(RulesStoreTest, LoadsWhatParsesAndSetsAsideWhatDoesNot) {
  const std::string good = rule_json().dump();
  struct Case {
    std::string text;
    std::size_t rules;  // rules read when the file is kept
    bool kept;
  };
  const std::vector<Case> cases = {
      {"", 0, false},
      {" \n\t", 0, false},
      {R"({"rules": {}})", 0, false},
      {"[]", 0, false},
      {R"({"version": 1})", 0, false},
      {R"({"rules": []} x)", 0, false},
      {R"({"version": 2, "rules": []})", 0, true},
      {R"({"rules": [)" + good + R"(, {"id": 1}, )" + good + "]}", 2, true},
      {"\xEF\xBB\xBF{\"rules\": [" + good + "]}", 1, true},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.text);
    for (const auto& copy : set_aside()) fs::remove(copy);
    testing::write_file(file(), one.text);
    RulesStore store(file());
    EXPECT_FALSE(rules_read_problem(store));
    EXPECT_EQ(rules_snapshot(store).size(), one.rules);
    EXPECT_EQ(fs::exists(file()), one.kept);
    EXPECT_EQ(set_aside().size(), one.kept ? 0u : 1u);
  }
}

TEST_F(RulesStoreTest, AFailedSaveKeepsMemoryAndFile) {
  ASSERT_FALSE(write_rules_store(file(), {make_rule(kId1, IsScreenshot{}, Favourite{})}));
  const std::string before = testing::read_file(file());
  RulesStore store(file());
  platform::ScopedFileCalls faults(testing::faulty_file_calls({testing::failing(testing::FileCall::write, 1, ENOSPC)}));
  const auto failure = change_rules(store, [](std::vector<Rule>& rules) { rules.clear(); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->rfind("Your rules could not be saved: ", 0), 0u) << *failure;
  EXPECT_EQ(rules_snapshot(store).size(), 1u);
  EXPECT_EQ(testing::read_file(file()), before);
}

index::Capture capture_of(std::uint32_t width, std::uint32_t height) {
  index::Capture capture;
  capture.id = "c";
  capture.filename = "c.png";
  capture.pixel_width = width;
  capture.pixel_height = height;
  return capture;
}

TEST(RuleMatching, ShapesAtTheirEdges) {
  using S = CaptureShape;
  struct Case {
    std::uint32_t width, height;
    std::vector<S> holds;
  };
  const std::vector<Case> cases = {
      {1920, 1080, {S::landscape}},
      {1080, 1920, {S::portrait}},
      {300, 100, {S::landscape, S::veryWide}},
      {40, 100, {S::portrait, S::veryTall}},
      {250, 100, {S::landscape, S::veryWide}},
      {100, 100, {S::square}},
      {95, 100, {}},
      {105, 100, {}},
      {96, 100, {S::square}},
      {0, 100, {}},
      {100, 0, {}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(std::to_string(one.width) + "x" + std::to_string(one.height));
    for (S shape : {S::landscape, S::portrait, S::square, S::veryTall, S::veryWide}) {
      const bool expected = std::find(one.holds.begin(), one.holds.end(), shape) != one.holds.end();
      EXPECT_EQ(condition_matches(ShapeIs{shape}, capture_of(one.width, one.height), std::nullopt, false), expected)
          << static_cast<int>(shape);
    }
  }
  index::Capture unsized = capture_of(1, 1);
  unsized.pixel_height.reset();
  EXPECT_FALSE(condition_matches(ShapeIs{S::square}, unsized, std::nullopt, false));
}

TEST(RuleMatching, SourceHostsAndDomainsAndSizes) {
  index::Capture embedded = capture_of(1, 1);
  embedded::EmbeddedCapture details;
  details.hostname = "WWW.Example.COM";
  embedded.embedded = details;
  EXPECT_EQ(capture_source_host(embedded, "not a url"), "example.com");

  index::Capture page_without_host = capture_of(1, 1);
  embedded::EmbeddedCapture page;
  page.page_url = "no address here";
  page_without_host.embedded = page;
  page_without_host.downloaded_from = std::string("https://files.example.org/x");
  EXPECT_EQ(capture_source_host(page_without_host, ""), std::nullopt) << "the page address ends the search";
  index::Capture downloaded = capture_of(1, 1);
  downloaded.downloaded_from = std::string("https://files.example.org/x");
  EXPECT_EQ(capture_source_host(downloaded, ""), "files.example.org");

  struct Case {
    Condition condition;
    std::optional<std::string> host;
    bool holds;
  };
  const std::vector<Case> cases = {
      {SourceDomainEquals{"HTTPS://WWW.Docs.Example.com/a/b?c"}, "docs.example.com", true},
      {SourceDomainEquals{"example.com"}, "docs.example.com", false},
      {SourceDomainEquals{"example.com"}, std::nullopt, false},
      {SourceDomainContains{"  EXAMPLE "}, "docs.example.com", true},
      {SourceDomainContains{"www.example"}, "example.com", false},
      {SourceDomainContains{"   "}, "example.com", false},
      {SourceDomainContains{"example"}, std::nullopt, false},
      // The two forms of the small sigma are one letter, wherever a word of the needle or the host ends.
      {SourceDomainContains{"\u039F\u0394\u039F\u03A3"}, "\u03BF\u03B4\u03BF\u03C2.test", true},
      {SourceDomainContains{"\u039F\u0394\u039F\u03A3.TEST"}, "\u03BF\u03B4\u03BF\u03C2.test", true},
      {SourceDomainContains{"\u03BF\u03B4\u03BF\u03C2"},
       embedded::source_host("https://\u039F\u0394\u039F\u03A3.test/"), true},
      {SourceDomainContains{"\u039F\u0394\u039F\u03A3"}, embedded::source_host("\u039F\u0394\u039F\u03A3\u0391.test"),
       true},
      {SourceDomainContains{"\u039F\u0394\u039F\u03A3"}, "\u03BF\u03B4\u03BF.test", false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(condition_to_json(one.condition).dump() + " on " + one.host.value_or("(none)"));
    EXPECT_EQ(condition_matches(one.condition, capture_of(1, 1), one.host, false), one.holds);
  }

  index::Capture sized = capture_of(1, 1);
  for (const auto& [bytes, megabytes, holds] : std::vector<std::tuple<std::uint64_t, std::uint64_t, bool>>{
           {5000000, 5, false}, {5000001, 5, true}, {1, 0, false}, {UINT64_MAX, UINT64_MAX, false}}) {
    sized.file_size = bytes;
    EXPECT_EQ(condition_matches(FileSizeGreaterThanMb{megabytes}, sized, std::nullopt, false), holds)
        << bytes << " > " << megabytes << " MB";
  }
  EXPECT_TRUE(condition_matches(IsScreenshot{}, sized, std::nullopt, true));
  EXPECT_FALSE(condition_matches(IsScreenshot{}, sized, std::nullopt, false));
}

TEST(RuleMatching, CandidatesSkipActedOutOfScopeInactiveAndTargetless) {
  index::Capture capture = capture_of(100, 100);
  capture.captured_at = 1000;
  const auto all = [](auto&&...) { return true; };
  const RuleTargets targets{[](const MoveToProject& move) { return move.projectId != "gone"; }, all};
  Rule acted = make_rule(kId1, IsScreenshot{}, Favourite{});
  Rule future_now = make_rule(kId2, IsScreenshot{}, AddTag{"x"});
  future_now.scope = RuleScope::futureOnly;
  future_now.activeFrom = 1000;
  Rule future_later = future_now;
  future_later.id = kId3;
  future_later.activeFrom = 1001;
  Rule targetless = make_rule(kId4, IsScreenshot{}, MoveToProject{"Trips", "gone"});
  Rule blank_name = make_rule("rblank", IsScreenshot{}, Favourite{});
  blank_name.name = " \u3000";
  EXPECT_FALSE(rule_is_active(blank_name));
  EXPECT_FALSE(rule_is_active(make_rule("rtag", IsScreenshot{}, AddTag{"  "})));
  EXPECT_TRUE(rule_is_active(make_rule("rcol", IsScreenshot{}, AddToCollection{"  "})));

  const std::vector<ActiveRule> active = prepare_rules({&acted, &future_now, &future_later, &targetless});
  LazyHost host(capture, "");
  const auto candidates = matching_rules(active, capture, true, {kId1}, host, targets);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0]->id, kId2);
}

// Readiness over fixed pictures of both sources: which source decides the answer, and what each mode counts.
// The Glimbra folder holds four captures around the rule's start: "acted" (before it, already acted on by the
// rule), "older" (before it), "at" (taken at the start) and "photo" (a JPEG after it); the Screenshots folder
// holds "shot" (after it), whose record names an example.com page.
class Readiness : public testing::TempFolderTest {
 protected:
  static constexpr std::int64_t kStart = 1700000000000;

  void SetUp() override {
    TempFolderTest::SetUp();
    metadata = open_metadata_store(root / "library-metadata.json");
    glimbra = ready({capture("acted", index::CaptureFormat::png, kStart - 1),
                     capture("older", index::CaptureFormat::png, kStart - 1),
                     capture("at", index::CaptureFormat::png, kStart),
                     capture("photo", index::CaptureFormat::jpeg, kStart + 1)});
    screenshots = ready({capture("shot", index::CaptureFormat::png, kStart + 1)});
    ASSERT_FALSE(
        update_capture_metadata(*metadata.store, "acted", [](CaptureMetadata& r) { r.appliedRuleIDs = {kId1}; }));
    ASSERT_FALSE(update_capture_metadata(*metadata.store, "shot",
                                         [](CaptureMetadata& r) { r.sourceURL = "https://www.example.com/pricing"; }));
  }
  void TearDown() override {
    metadata = {};
    TempFolderTest::TearDown();
  }

  static std::shared_ptr<const index::Capture> capture(const std::string& id, index::CaptureFormat format,
                                                       std::int64_t taken_at) {
    auto made = std::make_shared<index::Capture>();
    made->id = id;
    made->filename = id;
    made->format = format;
    made->captured_at = taken_at;
    return made;
  }
  static ReadinessPart ready(std::vector<library::CapturePtr> captures) {
    auto snapshot = std::make_shared<library::LibrarySnapshot>();
    snapshot->captures = library::CaptureList(std::move(captures));
    return {ReadinessPart::Kind::ready, snapshot};
  }
  static Rule future_png_rule() {
    Rule rule = make_rule(kId1, FormatIs{index::CaptureFormat::png}, Favourite{});
    rule.scope = RuleScope::futureOnly;
    rule.activeFrom = kStart;
    return rule;
  }
  static Json counted(std::uint64_t count, std::uint64_t all) {
    return Json{{"status", "ready"}, {"count", count}, {"all", all}};
  }

  MetadataStoreHandle metadata;
  ReadinessPart glimbra;
  ReadinessPart screenshots;
};

TEST_F(Readiness, EachModeCountsWhatTheRuleWouldActOn) {
  Rule existing = future_png_rule();
  existing.scope = RuleScope::existingAndFuture;
  struct Case {
    std::string name;
    Rule rule;
    ReadinessMode mode;
    Json answer;
  };
  const std::vector<Case> cases = {
      {"new leaves out what the rule acted on, whatever its scope", future_png_rule(), ReadinessMode::fresh,
       counted(3, 3)},
      {"edited counts what it acted on too", future_png_rule(), ReadinessMode::edited, counted(4, 4)},
      {"reEnabled counts from the start on, the start itself included", future_png_rule(), ReadinessMode::reEnabled,
       counted(2, 3)},
      {"reEnabled without a limit of time", existing, ReadinessMode::reEnabled, counted(3, 3)},
      {"the host comes from the record's page address", make_rule(kId2, SourceDomainEquals{"example.com"}, Favourite{}),
       ReadinessMode::fresh, counted(1, 1)},
      {"a screenshot rule counts the Screenshots folder alone", make_rule(kId2, IsScreenshot{}, Favourite{}),
       ReadinessMode::fresh, counted(1, 1)},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    EXPECT_EQ(rules_readiness(one.rule, one.mode, glimbra, screenshots, *metadata.store), one.answer);
  }
  EXPECT_EQ(metadata_all_records(*metadata.store).size(), 2u) << "counting writes nothing";
}

TEST_F(Readiness, TheFirstSourceThatCannotBeCountedAnswers) {
  using Kind = ReadinessPart::Kind;
  const ReadinessPart none;
  const ReadinessPart waiting{Kind::waiting, nullptr};
  const ReadinessPart unavailable{Kind::unavailable, nullptr};
  const Json waits = {{"status", "waiting"}};
  const Json library_failed = {{"status", "failed"}, {"reason", kLibraryUnreadableReason}};
  const Json screenshots_failed = {{"status", "failed"}, {"reason", kScreenshotsUnreadableReason}};
  const Rule png = make_rule(kId1, FormatIs{index::CaptureFormat::png}, Favourite{});
  const Rule screenshot = make_rule(kId2, IsScreenshot{}, Favourite{});
  struct Case {
    std::string name;
    const Rule& rule;
    ReadinessPart glimbra, screenshots;
    Json answer;
  };
  const std::vector<Case> cases = {
      {"no library open", png, none, screenshots, library_failed},
      {"the Glimbra folder unreadable comes first", png, unavailable, waiting, library_failed},
      {"the Glimbra folder scanning comes before an unreadable Screenshots folder", png, waiting, unavailable, waits},
      {"Screenshots folder unreadable", png, glimbra, unavailable, screenshots_failed},
      {"Screenshots folder scanning", png, glimbra, waiting, waits},
      {"no Screenshots folder connected", png, glimbra, none, counted(2, 2)},
      {"a screenshot rule ignores the Glimbra folder", screenshot, unavailable, screenshots, counted(1, 1)},
      {"a screenshot rule with no Screenshots folder", screenshot, waiting, none, counted(0, 0)},
      {"a screenshot rule waits for the Screenshots folder", screenshot, glimbra, waiting, waits},
      {"a screenshot rule and an unreadable Screenshots folder", screenshot, glimbra, unavailable, screenshots_failed},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    EXPECT_EQ(rules_readiness(one.rule, ReadinessMode::fresh, one.glimbra, one.screenshots, *metadata.store),
              one.answer);
  }
}

// A run over a scanned Glimbra folder: a.png and b.jpg at the top, Trips/t.jpg (taken in 2020, the others now),
// and an empty Work project.
class RulesRun : public testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    glimbra = root / "Glimbra";
    fs::create_directories(glimbra / "Trips");
    fs::create_directories(glimbra / "Work");
    for (const std::string& name : captures_made()) testing::write_file(glimbra / name, "capture");
    fs::last_write_time(glimbra / "Trips" / "t.jpg",
                        fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 6));
    handle = library::LibraryHandle::start(glimbra.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, std::chrono::seconds(20)));
    // The run works on the first scan's picture; the rescan a move asks for must not change it under the test.
    handle->stop();
    ASSERT_TRUE(library::wait_library_stopped(handle->library(), std::chrono::seconds(20)));
    for (const auto& capture : library::current_index_snapshot(handle->library())->captures) {
      ids[capture.filename] = capture.id;
      taken_at[capture.filename] = capture.captured_at;
    }
    ASSERT_EQ(ids.size(), captures_made().size());
    metadata = open_metadata_store(root / "data" / "library-metadata.json");
    collections = std::make_unique<CollectionsStore>(root / "data" / "collections.json");
    ASSERT_FALSE(edit_collections(*collections, [](std::vector<Collection>& list) -> std::optional<CollectionError> {
      list.push_back(Collection{"c1", "Picks", "star", "blue", 0, {}});
      return std::nullopt;
    }));
    store = std::make_unique<RulesStore>(root / "data" / "rules.json");
  }
  void TearDown() override {
    handle.reset();
    metadata = {};
    TempFolderTest::TearDown();
  }

  // The capture files of the Glimbra folder, below it.
  virtual std::vector<std::string> captures_made() const { return {"a.png", "b.jpg", "Trips/t.jpg"}; }

  // A scan of `folder` as the Screenshots folder, which the runs of with_screenshots() then work on.
  void scan_screenshots(const fs::path& folder) {
    screenshots = library::LibraryHandle::start(folder.string(), true, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(screenshots->library(), 1, testing::kPatience));
    screenshots->stop();
    ASSERT_TRUE(library::wait_library_stopped(screenshots->library(), testing::kPatience));
  }
  RulesRunContext with_screenshots() {
    RulesRunContext both = context();
    both.libraries.screenshots = [this] { return screenshots; };
    both.come_back = [this](std::chrono::milliseconds wait) { come_back_asked.push_back(wait); };
    return both;
  }
  bool announced_failures() const {
    return std::any_of(events.begin(), events.end(),
                       [](const std::string& e) { return e.starts_with("rules-failed"); });
  }

  void set_rules(const std::vector<Rule>& list) {
    ASSERT_FALSE(change_rules(*store, [&](std::vector<Rule>& rules) { rules = list; }));
  }

  RulesRunContext context() {
    return RulesRunContext{
        *metadata.store,
        *collections,
        *store,
        failures,
        held_back,
        {[this] { return handle; }, {}},
        run_lock,
        file_work,
        [] { return std::vector<std::string>{}; },
        [this](const std::string& name, const Json& payload) { events.push_back(name + " " + payload.dump()); },
        [this](const Json& event, std::uint32_t count) {
          statistics.push_back(event.dump() + " x" + std::to_string(count));
        },
    };
  }

  // The record of a capture at this path below the Glimbra folder now, under the id the path has now.
  std::pair<std::string, CaptureMetadata> record_at(const std::string& relative) {
    const std::string id = fileops::capture_id_for_path(glimbra.string(), glimbra / relative);
    return {id, metadata_get(*metadata.store, id)};
  }

  fs::path glimbra;
  std::shared_ptr<library::LibraryHandle> handle;
  std::map<std::string, std::string> ids;
  std::map<std::string, std::int64_t> taken_at;
  MetadataStoreHandle metadata;
  std::unique_ptr<CollectionsStore> collections;
  std::unique_ptr<RulesStore> store;
  RuleFailures failures;
  HeldBackMoves held_back;
  std::mutex run_lock;
  std::atomic<std::uint64_t> file_work{0};
  std::vector<std::string> events;
  std::vector<std::string> statistics;
  std::shared_ptr<library::LibraryHandle> screenshots;
  std::vector<std::chrono::milliseconds> come_back_asked;
  // The captures here are written before their scan and stand still from then on; the tests of files still being
  // written say how long a file must have stood still.
  fileops::ScopedQuietPeriod quiet{std::chrono::milliseconds(0)};
};

TEST_F(RulesRun, FavouriteTagCollectionAndMoveOnOneCapture) {
  const FormatIs png{index::CaptureFormat::png};
  set_rules({make_rule(kId1, png, Favourite{}), make_rule(kId2, png, AddTag{" Work "}),
             make_rule(kId3, png, MoveToProject{"Trips", std::nullopt}), make_rule(kId4, png, AddToCollection{"c1"})});
  const RulesRunResult result = apply_rules(context());

  EXPECT_TRUE(result.moved);
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(result.applied_counts, (std::map<std::string, std::uint64_t>{{kId1, 1}, {kId2, 1}, {kId3, 1}, {kId4, 1}}));
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / "a.png"));
  EXPECT_FALSE(fs::exists(glimbra / "a.png"));
  const auto [new_id, record] = record_at("Trips/a.png");
  ASSERT_FALSE(new_id.empty());
  EXPECT_TRUE(record.isFavorite);
  EXPECT_EQ(record.tags, std::vector<std::string>{"Work"});
  // Recorded before the move in the order acted, deciding move; the collection rule when its batch went in.
  EXPECT_EQ(record.appliedRuleIDs, (std::vector<std::string>{kId1, kId2, kId3, kId4}));
  if (new_id != ids["a.png"]) {
    EXPECT_FALSE(metadata_get(*metadata.store, ids["a.png"]).isFavorite);
  }
  const auto collection = collections_snapshot(*collections).front();
  ASSERT_EQ(collection.members.size(), 1u);
  EXPECT_EQ(collection.members.front().captureId, new_id);

  // The move rule got the project's id, and every rule its count.
  const std::vector<Rule> stored = rules_snapshot(*store);
  EXPECT_TRUE(std::get<MoveToProject>(stored[2].action).projectId.has_value());
  for (const Rule& rule : stored) EXPECT_EQ(rule.appliedCount, 1u) << rule.id;
  // The move rule named its project only by name, so the run stored the id too and said so.
  EXPECT_EQ(events, (std::vector<std::string>{"rules-changed null", "rules-applied null"}));
  EXPECT_EQ(statistics, std::vector<std::string>{R"({"name":"rules_applied"} x4)"});
  EXPECT_EQ(file_work, 0u);
}

TEST_F(RulesRun, TheFirstMoveDecidesAndACaptureInItsProjectIsSettled) {
  const FormatIs png{index::CaptureFormat::png};
  const FormatIs jpeg{index::CaptureFormat::jpeg};
  set_rules({make_rule(kId1, png, MoveToProject{"Work", std::nullopt}),
             make_rule(kId2, png, MoveToProject{"Trips", std::nullopt}),
             make_rule(kId3, jpeg, MoveToProject{"Trips", std::nullopt})});
  const RulesRunResult result = apply_rules(context());

  EXPECT_TRUE(fs::exists(glimbra / "Work" / "a.png"));
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / "b.jpg"));
  // The settled rule comes before the deciding move.
  EXPECT_EQ(record_at("Work/a.png").second.appliedRuleIDs, (std::vector<std::string>{kId2, kId1}));
  // t.jpg already lies in Trips: recorded, not counted, not moved.
  EXPECT_EQ(metadata_get(*metadata.store, ids["t.jpg"]).appliedRuleIDs, std::vector<std::string>{kId3});
  EXPECT_EQ(result.applied_counts, (std::map<std::string, std::uint64_t>{{kId1, 1}, {kId3, 1}}));
}

TEST_F(RulesRun, AFailedMoveTakesItsIdsBackAndIsTriedAgain) {
  const FormatIs png{index::CaptureFormat::png};
  set_rules({make_rule(kId1, png, Favourite{}), make_rule(kId2, png, MoveToProject{"Trips", std::nullopt}),
             make_rule(kId3, png, MoveToProject{"Work", std::nullopt}), make_rule(kId4, png, AddToCollection{"c1"})});
  RulesRunResult result;
  {
    platform::ScopedFileCalls faults(
        testing::faulty_file_calls({testing::failing(testing::FileCall::rename_no_replace, 0, EACCES, "a.png")}));
    result = apply_rules(context());
  }
  EXPECT_TRUE(fs::exists(glimbra / "a.png"));
  ASSERT_EQ(result.failures.size(), 1u);
  EXPECT_EQ(result.failures[0].first, kId2);
  EXPECT_EQ(result.failures[0].second.rfind("\u201ca.png\u201d could not be moved to \u201cTrips\u201d: ", 0), 0u)
      << result.failures[0].second;
  EXPECT_FALSE(result.moved);
  EXPECT_EQ(result.applied_counts, (std::map<std::string, std::uint64_t>{{kId1, 1}, {kId4, 1}}));
  const CaptureMetadata record = metadata_get(*metadata.store, ids["a.png"]);
  EXPECT_TRUE(record.isFavorite);
  EXPECT_EQ(record.appliedRuleIDs, (std::vector<std::string>{kId1, kId4}));
  EXPECT_EQ(events, (std::vector<std::string>{
                        "rules-changed null", "rules-applied null",
                        "rule-failures {\"" + kId2 + "\":[" + Json(result.failures[0].second).dump() + "]}"}));
  ASSERT_EQ(result.new_failures.size(), 1u);

  events.clear();
  const RulesRunResult again = apply_rules(context());
  EXPECT_TRUE(again.failures.empty());
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / "a.png"));
  EXPECT_EQ(record_at("Trips/a.png").second.appliedRuleIDs, (std::vector<std::string>{kId1, kId4, kId3, kId2}));
  EXPECT_EQ(again.applied_counts, (std::map<std::string, std::uint64_t>{{kId2, 1}}));
  EXPECT_EQ(events, (std::vector<std::string>{"rules-applied null", "rule-failures {}"}));
}

// A rule's move on a volume without the no-replace rename and without links, its process killed once an empty file
// of its own holds the capture's name in the project: the next start removes that file, so the rule, acting again,
// files the capture under its own name rather than as "a 2.png" beside it.
TEST_F(RulesRun, ARuleKilledWhileItHoldsTheNameFilesTheCaptureUnderItsNameAfterAStart) {
  set_rules({make_rule(kId1, FormatIs{index::CaptureFormat::png}, MoveToProject{"Trips", std::nullopt})});
  const fs::path journal = root / "data" / "move-journal.json";
  fileops::install_move_journal(std::make_shared<fileops::MoveJournal>(journal));
  testing::FileFault killed = testing::acting(testing::FileCall::rename, 1, "", {});
  killed.when = testing::naming(glimbra / "Trips" / "a.png");
  {
    const platform::ScopedFileCalls ending(testing::dying_file_calls_at(
        killed,
        testing::faulty_file_calls(testing::volume_faults({"the flag refused, no hard links", EINVAL, EPERM}))));
    apply_rules(context());
  }
  fileops::install_move_journal(nullptr);
  ASSERT_TRUE(fs::exists(glimbra / "Trips" / "a.png")) << "the move never held the name";

  // The next start, over the stores as the killed process left them on disk.
  metadata = open_metadata_store(root / "data" / "library-metadata.json");
  collections = std::make_unique<CollectionsStore>(root / "data" / "collections.json");
  store = std::make_unique<RulesStore>(root / "data" / "rules.json");
  EXPECT_EQ(fileops::recover_moves(journal, *metadata.store, *collections).problem, std::nullopt);
  EXPECT_FALSE(fs::exists(glimbra / "Trips" / "a.png"));
  const RulesRunResult again = apply_rules(context());
  EXPECT_TRUE(again.failures.empty());
  EXPECT_EQ(testing::read_file(glimbra / "Trips" / "a.png"), "capture");
  EXPECT_FALSE(fs::exists(glimbra / "a.png"));
  EXPECT_FALSE(fs::exists(glimbra / "Trips" / "a 2.png"));
}

TEST_F(RulesRun, AFutureOnlyRuleLeavesCapturesTakenBeforeItsStart) {
  ASSERT_LT(taken_at["t.jpg"], taken_at["b.jpg"]);
  const FormatIs jpeg{index::CaptureFormat::jpeg};
  Rule after_t = make_rule(kId1, jpeg, Favourite{});
  after_t.scope = RuleScope::futureOnly;
  after_t.activeFrom = taken_at["t.jpg"] + 1;
  Rule from_t = make_rule(kId2, jpeg, AddTag{"Old"});
  from_t.scope = RuleScope::futureOnly;
  from_t.activeFrom = taken_at["t.jpg"];
  Rule after_all = make_rule(kId3, jpeg, MoveToProject{"Work", std::nullopt});
  after_all.scope = RuleScope::futureOnly;
  after_all.activeFrom = taken_at["b.jpg"] + 1;
  set_rules({after_t, from_t, after_all});
  const RulesRunResult result = apply_rules(context());

  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(result.applied_counts, (std::map<std::string, std::uint64_t>{{kId1, 1}, {kId2, 2}}));
  const CaptureMetadata recent = metadata_get(*metadata.store, ids["b.jpg"]);
  EXPECT_TRUE(recent.isFavorite);
  EXPECT_EQ(recent.appliedRuleIDs, (std::vector<std::string>{kId1, kId2}));
  // The older capture is left as if the rule had not seen it, not recorded as acted on.
  const CaptureMetadata old = metadata_get(*metadata.store, ids["t.jpg"]);
  EXPECT_FALSE(old.isFavorite);
  EXPECT_EQ(old.tags, std::vector<std::string>{"Old"});
  EXPECT_EQ(old.appliedRuleIDs, std::vector<std::string>{kId2});
  EXPECT_TRUE(fs::exists(glimbra / "b.jpg"));
  EXPECT_TRUE(fs::exists(glimbra / "Trips" / "t.jpg"));
}

TEST_F(RulesRun, AFailedMoveIsTakenBackAndReportedUnderItsTitle) {
  const FormatIs png{index::CaptureFormat::png};
  struct Case {
    std::string name;
    Rule rule;
    std::function<void()> fault;  // made before the run; the file calls fail while `faults` is set
    std::vector<testing::FileFault> faults;
    std::string text;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"the system refuses the move",
       make_rule(kId1, png, MoveToProject{"Trips", std::nullopt}),
       [] {},
       {testing::failing(testing::FileCall::rename_no_replace, 0, EACCES, "a.png")},
       "\u201ca.png\u201d could not be moved to \u201cTrips\u201d: ",
       "Something went wrong"},
      {"the project went away after the scan",
       make_rule(kId2, png, MoveToProject{"Work", std::nullopt}),
       [this] { fs::remove(glimbra / "Work"); },
       {},
       "\u201ca.png\u201d could not be moved to \u201cWork\u201d: the Project \u201cWork\u201d can no longer be found",
       "Action needed"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    set_rules({make_rule(kId3, png, AddTag{"Kept"}), one.rule});
    one.fault();
    events.clear();
    {
      platform::ScopedFileCalls faults(testing::faulty_file_calls(one.faults));
      rules_run_body(context());
    }
    EXPECT_TRUE(fs::exists(glimbra / "a.png"));
    // The tag stays with its rule's id; the move's id is taken back so that the next run tries again.
    EXPECT_EQ(metadata_get(*metadata.store, ids["a.png"]).appliedRuleIDs, std::vector<std::string>{kId3});
    std::vector<std::string> texts;
    {
      std::lock_guard lock(failures.mutex);
      texts = failures.entries[one.rule.id];
    }
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(one.text, 0), 0u) << texts[0];
    const std::string notice = "rules-failed " + Json{{"title", one.title}, {"message", texts[0]}}.dump();
    EXPECT_NE(std::find(events.begin(), events.end(), notice), events.end()) << ::testing::PrintToString(events);
  }
}

// The same folder with a dozen more captures, whose ids come in an order that has nothing to do with their names.
class RulesRunOverMany : public RulesRun {
 protected:
  std::vector<std::string> captures_made() const override {
    std::vector<std::string> names = RulesRun::captures_made();
    for (int i = 12; i >= 1; --i) names.push_back("Capture " + std::to_string(i) + ".png");
    return names;
  }
};

TEST_F(RulesRunOverMany, FailuresComeInTheOrderOfTheCapturesNames) {
  fs::remove(glimbra / "Work");
  set_rules({make_rule(kId1, FormatIs{index::CaptureFormat::png}, MoveToProject{"Work", std::nullopt})});
  const RulesRunResult result = apply_rules(context());
  std::vector<std::string> named;
  const std::string close = "\u201d";
  for (const auto& [rule, text] : result.failures) named.push_back(text.substr(0, text.find(close) + close.size()));
  std::vector<std::string> expected = {"\u201ca.png\u201d"};
  for (int i = 1; i <= 12; ++i) expected.push_back("\u201cCapture " + std::to_string(i) + ".png\u201d");
  EXPECT_EQ(named, expected);
}

// A rule filing captures into a project that gets another name once the first capture is in: renamed by the user
// through the program, the run goes on into the project under its new name, fails nothing and announces nothing;
// renamed outside the program, the project is gone for the run, which says so for each capture left.
TEST_F(RulesRunOverMany, ARunFollowsAProjectThisProgramRenamedMidwayAndNoOther) {
  struct Case {
    std::string name;
    std::string rule;
    std::string project;
    bool by_this_program;
  };
  const std::vector<Case> cases = {{"renamed by this program", kId1, "Work", true},
                                   {"renamed outside the program", kId2, "Trips", false}};
  std::atomic<std::uint64_t> file_work{0};
  const fileops::FileOpsContext commands{*metadata.store,
                                         *collections,
                                         {[this] { return handle; }, {}},
                                         file_work,
                                         {},
                                         {{},
                                          [this](const fileops::ProjectRename& rename) {
                                            return rules_follow_project_change(*store, rename.old_id, rename.old_name,
                                                                               rename.new_id, rename.new_name);
                                          }},
                                         {},
                                         {}};
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    handle = library::LibraryHandle::start(glimbra.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, testing::kPatience));
    handle->stop();
    ASSERT_TRUE(library::wait_library_stopped(handle->library(), testing::kPatience));
    const library::SnapshotPtr snapshot = library::current_index_snapshot(handle->library());
    const std::string project = library::project_named(snapshot.get(), one.project)->id;
    ASSERT_NO_FATAL_FAILURE(set_rules(
        {make_rule(one.rule, FormatIs{index::CaptureFormat::png}, MoveToProject{one.project, std::nullopt})}));
    RulesRunContext renaming = context();
    int decided = 0;
    // Called as the rule decides to move a capture, just before it does: the second finds the first in the project.
    renaming.removal_error = [&](const std::string&) {
      if (++decided != 2) return std::error_code();
      EXPECT_TRUE(fs::exists(glimbra / one.project / "a.png"));
      if (one.by_this_program) {
        const CommandResult renamed = fileops::project_update(commands, project, "Desk", "star", "blue");
        EXPECT_TRUE(renamed.ok) << renamed.error;
      } else {
        fs::rename(glimbra / one.project, glimbra / "Desk");
      }
      return std::error_code();
    };
    events.clear();
    rules_run_body(renaming);
    std::vector<std::string> filed;
    for (const auto& entry : fs::directory_iterator(glimbra / "Desk")) {
      if (entry.path().extension() == ".png") filed.push_back(entry.path().filename().string());
    }
    std::lock_guard lock(failures.mutex);
    const std::vector<std::string>& failed = failures.entries[one.rule];
    if (one.by_this_program) {
      EXPECT_EQ(filed.size(), 13u) << ::testing::PrintToString(filed);
      EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
      EXPECT_FALSE(announced_failures()) << ::testing::PrintToString(events);
    } else {
      EXPECT_EQ(filed, std::vector<std::string>{"a.png"});
      ASSERT_EQ(failed.size(), 12u);
      EXPECT_EQ(failed[0],
                "\u201cCapture 1.png\u201d could not be moved to \u201cTrips\u201d: the Project \u201cTrips\u201d can "
                "no longer be found");
      EXPECT_TRUE(announced_failures()) << ::testing::PrintToString(events);
    }
    // The captures back where the next case's scan finds them, the project under its own name.
    for (const auto& entry : fs::directory_iterator(glimbra / "Desk")) {
      if (entry.path().extension() == ".png") fs::rename(entry.path(), glimbra / entry.path().filename());
    }
    fs::rename(glimbra / "Desk", glimbra / one.project);
  }
}

TEST_F(RulesRun, AProjectFolderRenamedOnDiskIsFollowedInTheStoreAndAnnounced) {
  // A rule that matches nothing here, so only the keeping in step shows.
  set_rules({make_rule(kId1, FormatIs{index::CaptureFormat::pdf}, MoveToProject{"Trips", std::nullopt})});
  apply_rules(context());
  const auto trips = std::get<MoveToProject>(rules_snapshot(*store).front().action);
  ASSERT_TRUE(trips.projectId.has_value());
  EXPECT_EQ(events, std::vector<std::string>{"rules-changed null"});

  fs::rename(glimbra / "Trips", glimbra / "Journeys");
  handle = library::LibraryHandle::start(glimbra.string(), false, [](const library::LibraryEvent&) {});
  ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, std::chrono::seconds(20)));
  handle->stop();
  ASSERT_TRUE(library::wait_library_stopped(handle->library(), std::chrono::seconds(20)));
  events.clear();
  apply_rules(context());
  EXPECT_EQ(rules_snapshot(*store).front().action, (Action{MoveToProject{"Journeys", trips.projectId}}));
  EXPECT_EQ(testing::read_file(root / "data" / "rules.json"), rules_store_text(rules_snapshot(*store)));
  EXPECT_EQ(events, std::vector<std::string>{"rules-changed null"});

  // Rules already in step are neither written nor announced.
  events.clear();
  apply_rules(context());
  EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
}

// A rule saved right after another rule's moves, before the rescan those moves asked for is published: the
// moved captures are acted on where they are now, never reported as gone from where the last scan saw them.
TEST_F(RulesRun, ARuleSavedRightAfterMovesActsOnTheMovedCapturesWhereTheyAreNow) {
  const FormatIs png{index::CaptureFormat::png};
  const Rule to_trips = make_rule(kId1, png, MoveToProject{"Trips", std::nullopt});
  const Rule to_work = make_rule(kId2, png, MoveToProject{"Work", std::nullopt});
  struct Case {
    std::string name;
    bool scanning;  // the library keeps scanning, so the rescan the first move asked for comes
    std::string now_in;
    std::vector<std::string> applied_ids;
    std::map<std::string, std::uint64_t> applied;
  };
  const std::vector<Case> cases = {
      {"the rescan comes", true, "Work", {kId1, kId2}, {{kId2, 1}}},
      // Stopped: the run has only the scan from before the move, and leaves the moved capture to a later run.
      {"no rescan", false, "Trips", {kId1}, {}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    for (const char* project : {"Trips", "Work"}) {
      if (fs::exists(glimbra / project / "a.png")) fs::rename(glimbra / project / "a.png", glimbra / "a.png");
    }
    metadata = open_metadata_store(root / "data" / (one.name + ".json"));
    handle = library::LibraryHandle::start(glimbra.string(), false, [](const library::LibraryEvent&) {});
    ASSERT_TRUE(library::wait_for_scans(handle->library(), 1, std::chrono::seconds(60)));
    if (!one.scanning) {
      handle->stop();
      ASSERT_TRUE(library::wait_library_stopped(handle->library(), std::chrono::seconds(60)));
    }
    set_rules({to_trips});
    ASSERT_TRUE(apply_rules(context()).failures.empty());
    ASSERT_TRUE(fs::exists(glimbra / "Trips" / "a.png"));

    set_rules({to_trips, to_work});
    const RulesRunResult second = apply_rules(context());
    EXPECT_EQ(second.failures, (std::vector<std::pair<std::string, std::string>>{}));
    EXPECT_EQ(second.applied_counts, one.applied);
    EXPECT_TRUE(fs::exists(glimbra / one.now_in / "a.png"));
    EXPECT_EQ(record_at(one.now_in + "/a.png").second.appliedRuleIDs, one.applied_ids);
    handle.reset();
  }
}

// A project folder given over to a link to a folder outside the Glimbra folder after the scan: a rule's move never
// follows it, whether the link is there when the run begins or comes while the file moves (through the file calls).
TEST_F(RulesRun, AMoveIntoAProjectSwappedForALinkStaysInside) {
  const FormatIs png{index::CaptureFormat::png};
  set_rules({make_rule(kId1, png, MoveToProject{"Trips", std::nullopt})});
  testing::TempFolder outside_folder;
  const fs::path& outside = outside_folder.path();
  testing::write_file(outside / "mine.png", "mine");
  const fs::path trips = glimbra / "Trips", real = glimbra / "Trips-real";
  const auto swap = [&] {
    fs::rename(trips, real);
    fs::create_directory_symlink(outside, trips);
  };
  struct Case {
    std::string name;
    std::optional<testing::FileFault> swap_at;  // none: swapped before the run
    std::vector<std::pair<std::string, std::string>> failures;
    fs::path a_now;
  };
  const std::vector<Case> cases = {
      {"swapped before the run",
       std::nullopt,
       {{kId1,
         "\u201ca.png\u201d could not be moved to \u201cTrips\u201d: the Project \u201cTrips\u201d can no longer "
         "be found"}},
       glimbra / "a.png"},
      {"swapped as the file moves",
       testing::acting(testing::FileCall::rename_no_replace, 1, "a.png", swap),
       {},
       real / "a.png"},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    if (!one.swap_at) swap();
    RulesRunResult result;
    {
      std::vector<testing::FileFault> faults;
      if (one.swap_at) faults.push_back(*one.swap_at);
      const platform::ScopedFileCalls calls(testing::faulty_file_calls(faults));
      result = apply_rules(context());
    }
    EXPECT_EQ(result.failures, one.failures);
    EXPECT_EQ(testing::read_file(one.a_now), "capture");
    EXPECT_EQ(testing::read_file(outside / "mine.png"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    fs::remove(trips);
    fs::rename(real, trips);
  }
}

// A screenshot the screenshot tool is still writing, in a Screenshots folder on another volume than the Glimbra
// folder, already stood still long enough but is held open: the lease tells of the writer, and the run leaves the
// file whole where it is, saying nothing, since it is not finished, and comes back later. A tool that keeps the file
// open for more than a few quiet periods is not asked after without end: the run then says the file is open in
// another app and asks to come back no more. The run after the tool is done moves the complete file.
TEST_F(RulesRun, AScreenshotStillBeingWrittenIsMovedOnceComplete) {
  const fileops::ScopedQuietPeriod period(std::chrono::milliseconds(20));
  testing::TempFolder screenshots_folder{testing::kMemoryVolume};
  const fs::path shot = screenshots_folder.path() / "shot.png";
  const std::string bytes = testing::png_file(64, 48);
  testing::PieceWriter tool(shot, bytes, 2, testing::PieceWriter::Kind::keeps_it_open);
  ASSERT_TRUE(tool.write_next());
  scan_screenshots(screenshots_folder.path());
  set_rules({make_rule(kId1, IsScreenshot{}, MoveToProject{"Trips", std::nullopt})});
  const std::vector<std::pair<std::string, std::string>> held_open = {
      {kId1, "\u201Cshot.png\u201D could not be moved to \u201CTrips\u201D: it is open in another app"}};

  const RulesRunResult first = apply_rules(with_screenshots());
  EXPECT_TRUE(first.failures.empty());
  EXPECT_EQ(come_back_asked.size(), 1u);
  // Each run comes back, saying nothing, until the file has been found open for a few quiet periods.
  RulesRunResult later;
  ASSERT_TRUE(testing::wait_until([&] {
    come_back_asked.clear();
    later = apply_rules(with_screenshots());
    EXPECT_EQ(come_back_asked.size(), later.failures.empty() ? 1u : 0u);
    return !later.failures.empty();
  }));
  EXPECT_EQ(later.failures, held_open);
  EXPECT_EQ(testing::read_file(shot), bytes.substr(0, bytes.size() / 2));
  EXPECT_EQ(std::distance(fs::directory_iterator(glimbra / "Trips"), fs::directory_iterator()), 1);

  ASSERT_TRUE(tool.write_next());
  scan_screenshots(screenshots_folder.path());
  // The runs leave it until it has stood still for the quiet period since that scan, then move it.
  ASSERT_TRUE(testing::wait_until([&] {
    EXPECT_EQ(apply_rules(with_screenshots()).failures, (std::vector<std::pair<std::string, std::string>>{}));
    return !fs::exists(shot);
  }));
  EXPECT_EQ(testing::read_file(glimbra / "Trips" / "shot.png"), bytes);
}

// A capture the user moves into another project just as a rule is about to move it: the rule's move finds it gone.
// A move this program made is no failure, and never blamed on another program; a move made outside the program is.
TEST_F(RulesRun, ARuleThatLosesARaceWithAMoveOfTheProgramsOwnSaysNothing) {
  struct Case {
    std::string name;
    std::string file;
    index::CaptureFormat format;
    bool by_this_program;
    std::vector<std::pair<std::string, std::string>> failures;
  };
  const std::vector<Case> cases = {
      {"moved by the user's command", "a.png", index::CaptureFormat::png, true, {}},
      {"moved outside the program",
       "b.jpg",
       index::CaptureFormat::jpeg,
       false,
       {{kId1,
         "\u201Cb.jpg\u201D could not be moved to \u201CTrips\u201D: \u201Cb.jpg\u201D can no longer be found. It may "
         "have been moved or deleted outside Glimbra Pro."}}},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    set_rules({make_rule(kId1, FormatIs{one.format}, MoveToProject{"Trips", std::nullopt})});
    std::optional<index::Capture> listed;
    for (const auto& capture : library::current_index_snapshot(handle->library())->captures) {
      if (capture.filename == one.file) listed = capture;
    }
    ASSERT_TRUE(listed);
    RulesRunContext racing = context();
    // Called as the rule decides to move the capture, just before it does.
    racing.removal_error = [&](const std::string&) {
      if (one.by_this_program) {
        EXPECT_TRUE(
            fileops::move_capture_to_folder(*metadata.store, *collections, glimbra.string(), *listed, glimbra / "Work")
                .moved);
      } else {
        fs::rename(glimbra / one.file, glimbra / "Work" / one.file);
      }
      return std::error_code();
    };
    const RulesRunResult result = apply_rules(racing);
    EXPECT_EQ(result.failures, one.failures);
    EXPECT_TRUE(fs::exists(glimbra / "Work" / one.file));
    EXPECT_FALSE(fs::exists(glimbra / "Trips" / one.file));
  }
}

// A capture that a program starts writing again just as a rule moves it, and goes on writing while the move waits for
// it to stand still: the move leaves it where it is, and the run says nothing and comes back later. The program
// writes each time the move opens the file or waits for a change, so the file never looks still, however slowly the
// machine runs.
TEST_F(RulesRun, ACaptureWrittenAgainAsTheRuleMovesItIsLeftForLater) {
  const std::chrono::milliseconds period_length(20);
  const fileops::ScopedQuietPeriod period(period_length);
  set_rules({make_rule(kId1, FormatIs{index::CaptureFormat::png}, MoveToProject{"Trips", std::nullopt})});
  const fs::path a = glimbra / "a.png";
  // The scan saw it stand still for the quiet period, so the run moves it.
  const auto listed = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(
      library::capture_index_lookup(library::current_index_snapshot(handle->library()).get(), ids["a.png"])
          ->listed_since_ns));
  ASSERT_TRUE(testing::wait_until([&] { return std::chrono::steady_clock::now() > listed + period_length; }));
  const auto append = [&] { std::ofstream(a, std::ios::app) << "more"; };
  RulesRunContext racing = context();
  racing.come_back = [this](std::chrono::milliseconds wait) { come_back_asked.push_back(wait); };
  racing.removal_error = [&](const std::string&) {
    append();
    return std::error_code();
  };
  platform::FileCalls calls =
      testing::faulty_file_calls({testing::acting(testing::FileCall::open, 0, "a.png", append)});
  calls.await_change = [&](int fd, int timeout_ms) {
    platform::system_file_calls().await_change(fd, timeout_ms / 2);
    append();
  };
  RulesRunResult result;
  {
    const platform::ScopedFileCalls writing(calls);
    result = apply_rules(racing);
  }
  EXPECT_TRUE(result.failures.empty());
  EXPECT_EQ(come_back_asked, std::vector<std::chrono::milliseconds>{period_length});
  EXPECT_TRUE(fs::exists(a));
  EXPECT_FALSE(fs::exists(glimbra / "Trips" / "a.png"));
}

// Writers that pause, with a rule moving screenshots to a project. While the writer is at work, every run after a
// scan finds the file too fresh: it moves none of it, says nothing, and asks to come back. Once the file has stood
// still for the quiet period, one run moves the whole file. Without that wait, a writer that reopens the file finds
// it gone and starts a new one, and a writer that keeps it open writes on into a file that lost its name.
TEST_F(RulesRun, AWriterThatPausesEndsAsOneWholeFileInTheProject) {
  using Kind = testing::PieceWriter::Kind;
  const testing::FileFault no_lease = testing::failing(testing::FileCall::read_lease, 0, EACCES);
  struct Case {
    std::string name;
    Kind kind;
    bool across_volumes;
    std::vector<testing::FileFault> faults;
  };
  const std::vector<Case> cases = {
      {"opens, appends and closes in turn, on the Glimbra folder's volume", Kind::reopens_to_append, false, {}},
      {"opens, appends and closes in turn, on another volume", Kind::reopens_to_append, true, {}},
      {"keeps the file open, on the Glimbra folder's volume", Kind::keeps_it_open, false, {}},
      {"keeps the file open, on another volume that grants the program no lease",
       Kind::keeps_it_open,
       true,
       {no_lease}},
  };
  set_rules({make_rule(kId1, IsScreenshot{}, MoveToProject{"Trips", std::nullopt})});
  const std::string bytes = testing::png_file(64, 48, {testing::text_chunk("Comment", std::string(160 << 10, 'w'))});
  const std::chrono::seconds writing_time(30);
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    testing::TempFolder shots_folder{one.across_volumes ? testing::kMemoryVolume : root};
    const fs::path shot = shots_folder.path() / "shot.png";
    testing::PieceWriter writer(shot, bytes, 5, one.kind);
    const platform::ScopedFileCalls calls(testing::faulty_file_calls(one.faults));
    {
      // Far longer than a scan and a run take, so a run between two pieces finds the file fresh.
      const fileops::ScopedQuietPeriod writing(writing_time);
      while (!writer.done()) {
        ASSERT_TRUE(writer.write_next());
        scan_screenshots(shots_folder.path());
        events.clear();
        rules_run_body(with_screenshots());
        EXPECT_EQ(std::distance(fs::directory_iterator(glimbra / "Trips"), fs::directory_iterator()), 1);
        EXPECT_FALSE(announced_failures()) << ::testing::PrintToString(events);
        EXPECT_EQ(come_back_asked.size(), 1u);
        for (const std::chrono::milliseconds wait : come_back_asked) {
          EXPECT_GT(wait.count(), 0);
          EXPECT_LE(wait, writing_time);
        }
        come_back_asked.clear();
      }
    }
    rules_run_body(with_screenshots());
    EXPECT_FALSE(announced_failures()) << ::testing::PrintToString(events);
    EXPECT_TRUE(failures.entries.empty());
    EXPECT_FALSE(fs::exists(shot));
    EXPECT_TRUE(fs::is_empty(shots_folder.path()));
    const std::string moved = testing::read_file(glimbra / "Trips" / "shot.png");
    EXPECT_EQ(moved.size(), bytes.size());
    EXPECT_TRUE(moved == bytes);
    fs::remove(glimbra / "Trips" / "shot.png");
  }
}

TEST_F(RulesRun, FindsNothingToDoWithoutAnEnabledRuleOrAReadableStore) {
  Rule off = make_rule(kId1, FormatIs{index::CaptureFormat::png}, Favourite{});
  off.isEnabled = false;
  set_rules({off});
  {
    std::lock_guard lock(failures.mutex);
    failures.entries[kId2] = {"old"};
  }
  RulesRunContext unreadable = context();
  unreadable.store_problems = [] { return std::vector<std::string>{"problem"}; };
  apply_rules(unreadable);
  EXPECT_EQ(failures.entries.size(), 1u) << "an unreadable store leaves the record alone";
  apply_rules(context());
  EXPECT_TRUE(failures.entries.empty()) << "no enabled rule empties the record";
  EXPECT_TRUE(metadata_all_records(*metadata.store).empty());
}

TEST(RuleFailureRecord, AnnouncesOnlyNewTextsAndEmitsOnlyChanges) {
  RuleFailures record;
  std::vector<std::string> emitted;
  const EventEmitter emit = [&](const std::string& name, const Json& payload) {
    emitted.push_back(name + payload.dump());
  };
  std::vector<std::string> recorded;
  const StatisticsRecorder statistics = [&](const Json& event, std::uint32_t) { recorded.push_back(event.dump()); };

  RulesRunResult run;
  run.action_needed_texts = {"offline"};
  run.new_failures = record_run_failures(record, {{"rb", "offline"}, {"ra", "offline"}, {"rb", "offline"}}, emit);
  EXPECT_EQ(emitted, std::vector<std::string>{R"(rule-failures{"ra":["offline"],"rb":["offline"]})"});
  report_rules_failures(run, std::nullopt, emit, statistics);
  EXPECT_EQ(emitted.back(), R"(rules-failed{"title":"Action needed","message":"offline; offline"})");
  EXPECT_EQ(recorded.size(), 1u);

  emitted.clear();
  run.new_failures = record_run_failures(record, {{"ra", "offline"}, {"rb", "offline"}}, emit);
  report_rules_failures(run, std::nullopt, emit, statistics);
  EXPECT_TRUE(emitted.empty()) << "the same failures again change nothing and announce nothing";

  run.new_failures = record_run_failures(record, {{"ra", "offline"}, {"ra", "broken"}}, emit);
  report_rules_failures(run, std::nullopt, emit, statistics);
  EXPECT_EQ(emitted, (std::vector<std::string>{R"(rule-failures{"ra":["offline","broken"]})",
                                               R"(rules-failed{"title":"Something went wrong","message":"broken"})"}));
  emitted.clear();
  report_rules_failures(run, std::string("ra"), emit, statistics);
  EXPECT_TRUE(emitted.empty()) << "the committed rule's failures are the command's to report";

  clear_rule_failure(record, "rz", emit);
  EXPECT_TRUE(emitted.empty());
  clear_rule_failure(record, "ra", emit);
  EXPECT_EQ(emitted, std::vector<std::string>{"rule-failures{}"});
}

TEST(RulesWorkerTest, ABurstOfRequestsMergesIntoOneFurtherRun) {
  std::mutex mutex;
  std::condition_variable changed;
  int started = 0;
  bool release = false;
  RulesWorker worker([&] {
    std::unique_lock lock(mutex);
    ++started;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  });
  worker.request();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == 1; }));
  }
  for (int i = 0; i < 50; ++i) worker.request();
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  ASSERT_TRUE(worker.wait_idle(std::chrono::seconds(30)));
  EXPECT_EQ(worker.runs_started(), 2u);
}

TEST(RulesWorkerTest, ARunAskedForLaterStartsWhenTheSoonestAskIsDue) {
  std::atomic<int> runs{0};
  RulesWorker worker([&] { ++runs; });
  worker.request_after(std::chrono::hours(1));
  worker.request_after(std::chrono::milliseconds(20));
  EXPECT_TRUE(testing::wait_until([&] { return runs == 1; }));
  EXPECT_TRUE(worker.wait_idle(testing::kPatience));
}

TEST_F(RulesStoreTest, RulesFollowARenamedProject) {
  const auto move = [](const std::string& id, MoveToProject action) { return make_rule(id, IsScreenshot{}, action); };
  const std::vector<Rule> before = {
      move(kId1, {"Old name", "p1"}),       // by id, outdated name
      move(kId2, {"Trips", std::nullopt}),  // by exact name
      move(kId3, {"trips", std::nullopt}),  // another case
      move(kId4, {"Trips", "p9"}),          // another project's id
      make_rule("rtag", IsScreenshot{}, AddTag{"Trips"}),
  };
  ASSERT_FALSE(write_rules_store(file(), before));
  RulesStore store(file());
  ASSERT_FALSE(rules_follow_project_change(store, "p1", "Trips", "p2", "Journeys"));
  const std::vector<Rule> after = rules_snapshot(store);
  EXPECT_EQ(after[0].action, (Action{MoveToProject{"Journeys", "p2"}}));
  EXPECT_EQ(after[1].action, (Action{MoveToProject{"Journeys", "p2"}}));
  for (std::size_t i = 2; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(testing::read_file(file()), rules_store_text(after));

  // A rename that no rule names writes nothing.
  fs::remove(file());
  ASSERT_FALSE(rules_follow_project_change(store, "p7", "Other", "p8", "Else"));
  EXPECT_FALSE(fs::exists(file()));
}

}  // namespace
}  // namespace glimbra
