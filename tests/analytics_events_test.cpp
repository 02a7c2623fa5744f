// The statistics event: its value sets and names, the strict reader, the props writers and the check.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analytics/event_reader.h"
#include "analytics/events.h"
#include "stores/store_json.h"

using namespace glimbra;
using namespace glimbra::analytics;

namespace {

// Copies the value set's name table into a vector, so EXPECT_EQ can compare it with a list literal
// and print both sides on a mismatch.
template <class E>
std::vector<std::string_view> names_of() {
  return {ValueSet<E>::names.begin(), ValueSet<E>::names.end()};
}

// Outcome of one read: the event when read_event accepts the JSON, otherwise an empty value
// together with the reader's error text.
struct Reading {
  // Empty when the reader refused the input.
  std::optional<Event> value;
  std::string error;
};

// read_event returns the optional and writes any error into the string passed by reference, so
// both end up in one Reading.
Reading read_json(const Json& json) {
  Reading reading;
  reading.value = read_event(json, reading.error);
  return reading;
}

// Parses the text before reading. Every row in the reader tables below is well-formed JSON, so
// each refusal comes from read_event and not from the parse.
Reading read_text(const std::string& text) { return read_json(Json::parse(text)); }

// Compact text of the wire JSON. Tests use it where they pin exact bytes, key order included.
std::string wire_text(const Event& event) { return compact_json_text(event_wire_json(event)); }

}  // namespace

// Pins each value set's names and their order. Position matters because for_each_member below
// turns index i into the enumerator by a cast, so a name's position is taken as its enumerator's
// value.
TEST(AnalyticsValueSets, NamesStandInTheirDeclaredOrder) {
  using Names = std::vector<std::string_view>;
  EXPECT_EQ(names_of<Tier>(), (Names{"aggregate", "usage"}));
  EXPECT_EQ(names_of<Returning>(), (Names{"new", "d1", "d2_7", "d8_30", "d31_plus"}));
  EXPECT_EQ(names_of<OpenTrigger>(), (Names{"launch", "foreground"}));
  EXPECT_EQ(names_of<Milestone>(),
            (Names{"onboarding_completed", "folder_connected", "first_index_completed", "first_meaningful_use"}));
  EXPECT_EQ(names_of<SinceFirstUse>(), (Names{"d0", "d1_6", "d7_29", "d30_plus"}));
  EXPECT_EQ(names_of<ErrorArea>(), (Names{"library", "organise", "rules", "update"}));
  EXPECT_EQ(names_of<ErrorCode>(),
            (Names{"folder_unavailable", "scan_failed", "metadata_save_failed", "move_failed", "rename_failed",
                   "recycle_failed", "project_create_failed", "project_delete_failed", "collection_failed",
                   "rule_failed", "check_failed", "install_failed", "other"}));
  EXPECT_EQ(names_of<Appearance>(), (Names{"dark", "light", "system"}));
  // Language names include system besides the codes that language_code can return; pt_br is spelt
  // with an underscore.
  EXPECT_EQ(names_of<Language>(), (Names{"system", "en", "es", "zh", "ko", "ja", "de", "fr", "pt_br", "it"}));
  EXPECT_EQ(names_of<ViewMode>(), (Names{"large_grid", "grid", "list"}));
  EXPECT_EQ(names_of<SortOrder>(), (Names{"newest", "oldest", "name", "size", "last_viewed"}));
  EXPECT_EQ(names_of<CountBucket>(), (Names{"0", "1-50", "51-500", "501-5000", "5001+"}));
  EXPECT_EQ(names_of<SettingKey>(), (Names{"appearance", "language", "thumbnail_cache"}));
  EXPECT_EQ(names_of<ThumbnailCacheAction>(), (Names{"cleared"}));
  EXPECT_EQ(names_of<OnboardingStep>(),
            (Names{"story_next", "story_back", "story_skipped", "story_finished", "folder_chosen",
                   "folder_detected_used", "screenshots_connected", "screenshots_skipped", "onboarding_reset"}));
  EXPECT_EQ(names_of<ScreenName>(),
            (Names{"all_captures", "recents", "favorites", "screenshots", "projects", "project", "collections",
                   "collection", "source", "smart_unorganised", "smart_duplicates", "smart_cleanup", "smart_sources",
                   "smart_rules", "settings"}));
  EXPECT_EQ(names_of<ScanTrigger>(), (Names{"initial", "change", "manual"}));
  EXPECT_EQ(names_of<ScanDuration>(), (Names{"lt1s", "s1_5", "s5_30", "s30_plus"}));
  EXPECT_EQ(names_of<IndexedSource>(), (Names{"library", "screenshots"}));
  EXPECT_EQ(names_of<ScreenshotsAction>(), (Names{"connected", "disconnected", "synced_manually"}));
  EXPECT_EQ(names_of<CapturesOutcome>(), (Names{"kept", "recycled", "none"}));
  EXPECT_EQ(names_of<CollectionChange>(), (Names{"renamed", "appearance", "both"}));
  EXPECT_EQ(names_of<MembershipAction>(), (Names{"added", "removed"}));
  EXPECT_EQ(names_of<MembershipMethod>(), (Names{"menu", "inspector", "drag"}));
  EXPECT_EQ(names_of<OrganiseAction>(),
            (Names{"moved_to_project", "renamed", "recycled", "favourited", "unfavourited"}));
  // Method shares menu, drag and inspector with MembershipMethod but adds keyboard and duplicates,
  // so keyboard is refused for a membership change below.
  EXPECT_EQ(names_of<Method>(), (Names{"menu", "drag", "keyboard", "inspector", "duplicates"}));
  EXPECT_EQ(names_of<OpenAction>(), (Names{"opened", "revealed", "source_opened"}));
  EXPECT_EQ(names_of<TagVia>(), (Names{"inspector", "batch"}));
  EXPECT_EQ(names_of<NoteAction>(), (Names{"added", "edited", "removed"}));
  EXPECT_EQ(names_of<MetadataField>(), (Names{"source_url", "viewport", "kind"}));
  EXPECT_EQ(names_of<SearchSurface>(), (Names{"captures", "projects", "collections", "sources"}));
  // SearchResults uses "1-10" and "11+", not the CountBucket texts, so a snapshot count of "1-10"
  // is refused below.
  EXPECT_EQ(names_of<SearchResults>(), (Names{"0", "1-10", "11+"}));
  EXPECT_EQ(names_of<ViewControlKind>(), (Names{"filter", "time", "shape", "sort", "view_mode", "project_sort",
                                                "project_filter", "cleanup_bucket", "inspector", "sidebar"}));
  EXPECT_EQ(names_of<ContentFilter>(), (Names{"all", "desktop", "mobile", "selected_area", "png", "jpg", "pdf"}));
  EXPECT_EQ(names_of<TimeFilter>(), (Names{"all", "today", "yesterday", "this_week", "this_month", "older"}));
  EXPECT_EQ(names_of<ShapeFilter>(), (Names{"all", "landscape", "portrait", "square", "very_tall", "very_wide"}));
  EXPECT_EQ(names_of<ProjectSort>(), (Names{"name", "newest", "oldest", "most_captures", "least_captures"}));
  EXPECT_EQ(names_of<ProjectFilter>(), (Names{"all", "with_captures", "empty", "recently_active"}));
  EXPECT_EQ(names_of<CleanupBucket>(), (Names{"older_than_30", "older_than_90", "large_files", "recently_added"}));
  EXPECT_EQ(names_of<PanelVisibility>(), (Names{"shown", "hidden"}));
  EXPECT_EQ(names_of<DuplicatesTrigger>(), (Names{"auto", "manual"}));
  EXPECT_EQ(names_of<DuplicatesFound>(), (Names{"0", "1-5", "6-20", "21+"}));
  EXPECT_EQ(names_of<ConditionKind>(), (Names{"source_domain_equals", "source_domain_contains", "is_screenshot",
                                              "format_is", "shape_is", "file_size_gt"}));
  EXPECT_EQ(names_of<ActionKind>(), (Names{"move_to_project", "add_to_collection", "add_tag", "favourite"}));
  EXPECT_EQ(names_of<ScopeKind>(), (Names{"existing_and_future", "future_only"}));
  EXPECT_EQ(names_of<RuleChange>(), (Names{"enabled", "disabled", "deleted"}));
}

// Pins chosen positions of the event list. The name table entry, the identifier that
// event_name_identifier returns for that name, and the Event variant index must all agree, so
// names, identifiers and alternatives stay in step. For example, view_changed stands at 27 in all
// three and rules_applied at 32.
TEST(AnalyticsValueSets, EventCasesKeepTheirIndex) {
  const std::vector<std::pair<std::size_t, std::string_view>> fixed = {{0, "app_active"},
                                                                       {4, "error_shown"},
                                                                       {5, "setting_changed"},
                                                                       {6, "analytics_enabled"},
                                                                       {7, "state_snapshot"},
                                                                       {14, "project_renamed"},
                                                                       {20, "collection_membership_changed"},
                                                                       {27, "view_changed"},
                                                                       {29, "duplicates_resolved"},
                                                                       {32, "rules_applied"}};
  for (const auto& [index, name] : fixed) {
    EXPECT_EQ(kEventNames[index], name);
    // event_name_identifier takes an error string in the same way read_event does; every name here
    // is in the table.
    std::string error;
    EXPECT_EQ(event_name_identifier(name, error), index) << name;
  }
  // index() is the std::variant alternative position, which must match the name table position
  // pinned above.
  EXPECT_EQ(Event(ViewChanged{}).index(), 27u);
  EXPECT_EQ(Event(RulesApplied{}).index(), 32u);
}

// Every member of every value set, in every place an event carries it, written and read back unchanged.
namespace {

// Calls build with each enumerator cast from 0 up to the count of names minus one. It therefore
// covers a set fully only when that set's enumerators run from zero without gaps.
template <class E, class Build>
void for_each_member(Build build) {
  for (std::size_t i = 0; i < ValueSet<E>::names.size(); ++i) build(static_cast<E>(i));
}

// Writes the event, then requires the read to succeed and give an equal event. The ASSERT ends
// this call early when the read fails, so the comparison is skipped for that case.
void expect_round_trip(const Event& event) {
  const Json wire = event_wire_json(event);
  // dump followed by parse hands the reader plain parsed JSON built from the text, not the object
  // the writer produced.
  const Reading back = read_json(Json::parse(wire.dump()));
  ASSERT_TRUE(back.value) << wire.dump() << ": " << back.error;
  EXPECT_EQ(*back.value, event) << wire.dump();
}

// Varies one field at a time on copies of base. Fields<Record>::list is a tuple of descriptors,
// each holding a member pointer and a name. std::apply unpacks the tuple and the comma fold runs
// the lambda once per descriptor. Value-set fields take every member and bool fields take both
// values. Fields of other types, such as strings, keep base's value and are not varied.
template <class Record>
void round_trip_every_member(Record base) {
  std::apply(
      [&](const auto&... fields) {
        (
            [&](const auto& field) {
              using Value = std::decay_t<decltype(base.*(field.member))>;
              // ValueSetMember picks out the enum fields whose members for_each_member can list.
              if constexpr (ValueSetMember<Value>) {
                for_each_member<Value>([&](Value member) {
                  // A fresh copy for each member keeps every other field at base's value, so a
                  // failure points at one field and one member.
                  Record record = base;
                  record.*(field.member) = member;
                  expect_round_trip(Event(record));
                  const Json props = event_props(Event(record));
                  // The key written must be the descriptor's name, and it must hold the member's
                  // name as text.
                  EXPECT_EQ(props.at(std::string(field.name)), std::string(value_name(member)));
                });
              } else if constexpr (std::is_same_v<Value, bool>) {
                // Both values are tried, so a flag stuck at one value on either side shows up.
                for (bool flag : {false, true}) {
                  Record record = base;
                  record.*(field.member) = flag;
                  expect_round_trip(Event(record));
                  // Bool props are written as JSON booleans, not text, which the reader rows below
                  // also require.
                  EXPECT_EQ(event_props(Event(record)).at(std::string(field.name)), flag);
                }
              }
            }(fields),
            ...);
      },
      Fields<Record>::list);
}

}  // namespace

// Base records are default-built, except that AppActive gets cohort "older", a value that
// check_event_props accepts. Only the enum and bool fields of each record are varied.
TEST(AnalyticsEventWire, EveryMemberOfEverySetIsWrittenAndReadBack) {
  round_trip_every_member(AppActive{.cohort = "older"});
  round_trip_every_member(AppOpened{});
  round_trip_every_member(MilestoneReached{});
  round_trip_every_member(ErrorShown{});
  round_trip_every_member(StateSnapshot{});
  round_trip_every_member(OnboardingProgressed{});
  round_trip_every_member(ScreenViewed{});
  round_trip_every_member(LibraryScan{});
  round_trip_every_member(CapturesIndexed{});
  round_trip_every_member(ScreenshotsSourceChanged{});
  round_trip_every_member(ProjectCreated{});
  round_trip_every_member(ProjectDeleted{});
  round_trip_every_member(CollectionCreated{});
  round_trip_every_member(CollectionUpdated{});
  round_trip_every_member(CollectionMembershipChanged{});
  round_trip_every_member(CaptureOrganised{});
  round_trip_every_member(CaptureOpened{});
  round_trip_every_member(TagChanged{});
  round_trip_every_member(NoteChanged{});
  round_trip_every_member(MetadataChanged{});
  round_trip_every_member(SearchPerformed{});
  round_trip_every_member(DuplicatesChecked{});
  round_trip_every_member(RuleSaved{});
  round_trip_every_member(RuleChanged{});
  // AppUpdated carries only a version string. round_trip_every_member would find no field to vary
  // and would round-trip nothing, so it is checked here with one value directly.
  expect_round_trip(AppUpdated{"1.0.1"});

  // SettingChanged holds one of several value sets rather than named fields, so each alternative
  // is walked here. ThumbnailCacheAction has the single member Cleared.
  for_each_member<Appearance>([](Appearance v) { expect_round_trip(SettingChanged{v}); });
  for_each_member<Language>([](Language v) { expect_round_trip(SettingChanged{v}); });
  expect_round_trip(SettingChanged{ThumbnailCacheAction::Cleared});

  // The index arrives as an integral_constant, so decltype(index)::value is a constant expression
  // that std::in_place_index can use. Alternatives follow the ViewControlKind name order, from
  // filter at 0 through sidebar at 9.
  const auto view = [](auto index, auto member) {
    expect_round_trip(ViewChanged{ViewControl(std::in_place_index<decltype(index)::value>, member)});
  };
  // Each line walks one alternative's value set. For example, index 3 carries SortOrder under
  // control sort and index 4 carries ViewMode under view_mode.
  for_each_member<ContentFilter>([&](auto v) { view(std::integral_constant<std::size_t, 0>{}, v); });
  for_each_member<TimeFilter>([&](auto v) { view(std::integral_constant<std::size_t, 1>{}, v); });
  for_each_member<ShapeFilter>([&](auto v) { view(std::integral_constant<std::size_t, 2>{}, v); });
  for_each_member<SortOrder>([&](auto v) { view(std::integral_constant<std::size_t, 3>{}, v); });
  for_each_member<ViewMode>([&](auto v) { view(std::integral_constant<std::size_t, 4>{}, v); });
  for_each_member<ProjectSort>([&](auto v) { view(std::integral_constant<std::size_t, 5>{}, v); });
  for_each_member<ProjectFilter>([&](auto v) { view(std::integral_constant<std::size_t, 6>{}, v); });
  for_each_member<CleanupBucket>([&](auto v) { view(std::integral_constant<std::size_t, 7>{}, v); });
  // Alternatives 8 and 9 both hold PanelVisibility, for inspector and sidebar. Only the index, not
  // the type, can pick between them; constructing the variant by type would be ambiguous.
  for_each_member<PanelVisibility>([&](auto v) { view(std::integral_constant<std::size_t, 8>{}, v); });
  for_each_member<PanelVisibility>([&](auto v) { view(std::integral_constant<std::size_t, 9>{}, v); });

  // Unit events carry no props, so each round trip covers the name alone.
  for (const Event& unit : {Event(AnalyticsEnabled{}), Event(ProjectRenamed{}), Event(ProjectAppearanceChanged{}),
                            Event(CollectionDeleted{}), Event(DuplicatesResolved{}), Event(RulesApplied{})}) {
    expect_round_trip(unit);
  }
}

// Pins exact wire bytes. Props keys come out in byte order, whatever the field order. A unit
// writes its name with no props key at all, while its props on their own are an empty object.
TEST(AnalyticsEventWire, PropsAreWrittenInByteOrderAndUnitsAsTheirNameAlone) {
  // The fields are declared week_first, month_first, returning, cohort, but the keys are written
  // as cohort, month_first, returning, week_first.
  EXPECT_EQ(
      wire_text(
          AppActive{.week_first = true, .month_first = false, .returning = Returning::D2To7, .cohort = "2025-03"}),
      R"({"name":"app_active","props":{"cohort":"2025-03","month_first":false,"returning":"d2_7","week_first":true}})");
  // The rule's action is written under rule_action, and condition, edit, rule_action, scope again
  // follow byte order.
  EXPECT_EQ(
      wire_text(RuleSaved{ConditionKind::SourceDomainContains, ActionKind::AddTag, ScopeKind::FutureOnly, false}),
      R"({"name":"rule_saved","props":{"condition":"source_domain_contains","edit":false,"rule_action":"add_tag","scope":"future_only"}})");
  // For SettingChanged the key comes from which value set the variant holds, here thumbnail_cache,
  // and the value is that member's name.
  EXPECT_EQ(wire_text(SettingChanged{ThumbnailCacheAction::Cleared}),
            R"({"name":"setting_changed","props":{"key":"thumbnail_cache","value":"cleared"}})");
  // The control name comes from the variant index. Index 9 writes sidebar even though its value
  // type is the same as inspector's.
  EXPECT_EQ(wire_text(ViewChanged{ViewControl(std::in_place_index<9>, PanelVisibility::Hidden)}),
            R"({"name":"view_changed","props":{"control":"sidebar","value":"hidden"}})");
  EXPECT_EQ(wire_text(CapturesIndexed{IndexedSource::Screenshots}),
            R"({"name":"captures_indexed","props":{"source":"screenshots"}})");
  EXPECT_EQ(wire_text(ProjectRenamed{}), R"({"name":"project_renamed"})");
  // event_props of a unit gives an empty object, not null, even though the wire form leaves props
  // out.
  EXPECT_EQ(event_props(CollectionDeleted{}), Json::object());
  // The defaults of StateSnapshot as props are dark, system, grid and newest, both flags false and
  // every count bucket "0", with keys sorted by bytes.
  EXPECT_EQ(
      compact_json_text(event_props(StateSnapshot{})),
      R"({"appearance":"dark","captures":"0","collections":"0","inspector":false,"language":"system","projects":"0","rules":"0","screenshots_source":false,"sort":"newest","view_mode":"grid"})");
}

// append_props_text builds the props text directly and must match the compact text of event_props
// byte for byte. The events cover sorted keys, both bool values, enum and bucket names, an empty
// unit, and a version holding quotes, a newline and non-ASCII bytes, which both writers must treat
// alike.
TEST(AnalyticsEventWire, PropsTextIsTheCompactTextOfTheProps) {
  const std::vector<Event> events = {
      AppActive{true, true, Returning::New, "older"},
      AppUpdated{"a \"quoted\"\n\xC3\xA9 version"},
      StateSnapshot{Appearance::System, Language::PtBr, ViewMode::LargeGrid, SortOrder::LastViewed, true, true,
                    CountBucket::Above5000, CountBucket::From1To50, CountBucket::Zero, CountBucket::From51To500},
      SettingChanged{Language::Zh},
      ViewChanged{ViewControl(std::in_place_index<7>, CleanupBucket::LargeFiles)},
      RulesApplied{},
      SearchPerformed{SearchSurface::Sources, SearchResults::Above10}};
  for (const Event& event : events) {
    std::string text;
    append_props_text(text, event);
    EXPECT_EQ(text, compact_json_text(event_props(event)));
  }
}

// Unlike event_props and the wire text, state_snapshot_text keeps the field table order:
// appearance, language, view_mode, sort, inspector, screenshots_source, then the four counts.
// Compare the byte-sorted keys pinned for the same event above.
TEST(AnalyticsEventWire, SnapshotTextKeepsTheTableOrder) {
  const StateSnapshot snapshot{
      Appearance::Dark,         Language::System,       ViewMode::Grid,    SortOrder::Newest, true, false,
      CountBucket::From51To500, CountBucket::From1To50, CountBucket::Zero, CountBucket::Zero};
  // The raw strings are split only for line length; together they form one compact object with no
  // spaces.
  EXPECT_EQ(state_snapshot_text(snapshot),
            R"({"name":"state_snapshot","props":{"appearance":"dark","language":"system","view_mode":"grid",)"
            R"("sort":"newest","inspector":true,"screenshots_source":false,"captures":"51-500","projects":"1-50",)"
            R"("collections":"0","rules":"0"}})");
}

// One row: the JSON the page sends and the event it reads to, or the error it gives.
struct ReadCase {
  // Source text of the JSON document given to the reader.
  const char* json;
  // The expected event; when this is empty, the read must fail instead.
  std::optional<Event> event;
  // The exact error text a failing read must give; it is not used when an event is expected.
  const char* error = "";
};

// Names each case by its text, so test lists show the input rather than the case's bytes.
void PrintTo(const ReadCase& read_case, std::ostream* out) { *out << read_case.json; }

// A fixture without state; each instantiation below adds a group of rows for one family of events.
class AnalyticsEventReader : public ::testing::TestWithParam<ReadCase> {};

// A row with an event must read to an equal event. A row without one must fail with exactly its
// error text, so the error wording is pinned as well.
TEST_P(AnalyticsEventReader, ReadsOrRefuses) {
  const ReadCase& row = GetParam();
  const Reading read = read_text(row.json);
  if (row.event) {
    ASSERT_TRUE(read.value) << read.error;
    EXPECT_EQ(*read.value, *row.event);
  } else {
    EXPECT_FALSE(read.value);
    EXPECT_EQ(read.error, row.error);
  }
}

// Refusing an unknown name lists every event name in table order. The APP_OPENED row shows that
// names match case-sensitively. The leading-space row below repeats the full list with its own
// variant text.
const char* const kAllEventNames =
    "unknown variant `APP_OPENED`, expected one of `app_active`, `app_opened`, `app_updated`, `milestone_reached`, "
    "`error_shown`, `setting_changed`, `analytics_enabled`, `state_snapshot`, `onboarding_progressed`, "
    "`screen_viewed`, `library_scan`, `captures_indexed`, `screenshots_source_changed`, `project_created`, "
    "`project_renamed`, `project_appearance_changed`, `project_deleted`, `collection_created`, `collection_updated`, "
    "`collection_deleted`, `collection_membership_changed`, `capture_organised`, `capture_opened`, `tag_changed`, "
    "`note_changed`, `metadata_changed`, `search_performed`, `view_changed`, `duplicates_checked`, "
    "`duplicates_resolved`, `rule_saved`, `rule_changed`, `rules_applied`";

// Rules of the wire form: name and props may come in either order. A unit event takes absent or
// null props but refuses an empty object, while other events need props to be an object. Unknown
// top-level fields are refused, and so are untrimmed or wrongly cased names and documents that are
// not objects.
INSTANTIATE_TEST_SUITE_P(
    WireForm, AnalyticsEventReader,
    ::testing::Values(
        ReadCase{R"({"name":"screen_viewed","props":{"screen":"recents"}})", ScreenViewed{ScreenName::Recents}},
        ReadCase{R"({"props":{"screen":"recents"},"name":"screen_viewed"})", ScreenViewed{ScreenName::Recents}},
        ReadCase{R"({"name":"analytics_enabled"})", AnalyticsEnabled{}},
        ReadCase{R"({"name":"analytics_enabled","props":null})", AnalyticsEnabled{}},
        ReadCase{R"({"name":"analytics_enabled","props":{}})", {}, "invalid type: map, expected null"},
        ReadCase{R"({"name":"app_opened"})", {}, "missing field `props`"},
        ReadCase{R"({"name":"app_opened","props":null})", {}, "invalid type: null, expected an object"},
        ReadCase{R"({"name":"app_opened","props":[]})", {}, "invalid type: sequence, expected an object"},
        ReadCase{R"({"name":"app_opened","props":{"trigger":"launch","extra":1}})",
                 {},
                 "unknown field `extra`, expected `trigger`"},
        ReadCase{R"({"name":"APP_OPENED","props":{"trigger":"launch"}})", {}, kAllEventNames},
        ReadCase{R"({"name":" app_opened","props":{"trigger":"launch"}})",
                 {},
                 "unknown variant ` app_opened`, expected one of `app_active`, `app_opened`, `app_updated`, "
                 "`milestone_reached`, `error_shown`, `setting_changed`, `analytics_enabled`, `state_snapshot`, "
                 "`onboarding_progressed`, `screen_viewed`, `library_scan`, `captures_indexed`, "
                 "`screenshots_source_changed`, `project_created`, `project_renamed`, `project_appearance_changed`, "
                 "`project_deleted`, `collection_created`, `collection_updated`, `collection_deleted`, "
                 "`collection_membership_changed`, `capture_organised`, `capture_opened`, `tag_changed`, "
                 "`note_changed`, `metadata_changed`, `search_performed`, `view_changed`, `duplicates_checked`, "
                 "`duplicates_resolved`, `rule_saved`, `rule_changed`, `rules_applied`"},
        ReadCase{R"({"count":1,"name":"app_opened","props":{"trigger":"launch"}})",
                 {},
                 "unknown field `count`, expected `name` or `props`"},
        ReadCase{R"({})", {}, "missing field `name`"}, ReadCase{R"({"props":{}})", {}, "missing field `name`"},
        ReadCase{R"({"name":7})", {}, "invalid type: integer `7`, expected a string"},
        ReadCase{R"("app_opened")", {}, "invalid type: string \"app_opened\", expected an object"},
        ReadCase{R"(null)", {}, "invalid type: null, expected an object"},
        ReadCase{R"(["app_opened",{"trigger":"launch"}])", {}, "invalid type: sequence, expected an object"}));

// A bool must be a JSON boolean: null, 1 and "true" are refused. As the rows show, a missing field
// is reported as the first absent one in field order, so empty AppActive props report week_first.
// The reader does not check cohort or version text: "2024-13" and an empty version both read fine
// and are left to check_event_props.
INSTANTIATE_TEST_SUITE_P(
    LifecycleAndErrors, AnalyticsEventReader,
    ::testing::Values(
        ReadCase{
            R"({"name":"app_active","props":{"cohort":"older","returning":"new","month_first":true,"week_first":true}})",
            AppActive{true, true, Returning::New, "older"}},
        ReadCase{
            R"({"name":"app_active","props":{"week_first":true,"month_first":false,"returning":"d1","cohort":"2024-13"}})",
            AppActive{true, false, Returning::D1, "2024-13"}},
        ReadCase{
            R"({"name":"app_active","props":{"week_first":null,"month_first":true,"returning":"new","cohort":""}})",
            {},
            "invalid type: null, expected a boolean"},
        ReadCase{R"({"name":"app_active","props":{"week_first":1,"month_first":true,"returning":"new","cohort":""}})",
                 {},
                 "invalid type: integer `1`, expected a boolean"},
        ReadCase{
            R"({"name":"app_active","props":{"week_first":"true","month_first":true,"returning":"new","cohort":""}})",
            {},
            "invalid type: string \"true\", expected a boolean"},
        ReadCase{R"({"name":"app_active","props":{}})", {}, "missing field `week_first`"},
        ReadCase{R"({"name":"app_active","props":{"cohort":"older"}})", {}, "missing field `week_first`"},
        ReadCase{R"({"name":"app_opened","props":{"trigger":"Launch"}})",
                 {},
                 "unknown variant `Launch`, expected `launch` or `foreground`"},
        ReadCase{R"({"name":"app_opened","props":{"trigger":"launch "}})",
                 {},
                 "unknown variant `launch `, expected `launch` or `foreground`"},
        ReadCase{R"({"name":"app_opened","props":{"trigger":"foreground"}})", AppOpened{OpenTrigger::Foreground}},
        ReadCase{R"({"name":"app_updated","props":{"from_version":""}})", AppUpdated{""}},
        ReadCase{
            R"({"name":"app_updated","props":{"from_version":1}})", {}, "invalid type: integer `1`, expected a string"},
        ReadCase{R"({"name":"milestone_reached","props":{"milestone":"first_meaningful_use"}})",
                 {},
                 "missing field `since_first_use`"},
        ReadCase{R"({"name":"milestone_reached","props":{"since_first_use":"d0"}})", {}, "missing field `milestone`"},
        ReadCase{R"({"name":"milestone_reached","props":null})", {}, "invalid type: null, expected an object"},
        ReadCase{R"({"name":"error_shown","props":{"code":"move_failed","area":"organise"}})",
                 ErrorShown{ErrorArea::Organise, ErrorCode::MoveFailed}},
        ReadCase{R"({"name":"error_shown","props":{"area":"library","code":"move_failed"}})",
                 ErrorShown{ErrorArea::Library, ErrorCode::MoveFailed}},
        ReadCase{R"({"name":"error_shown","props":{"area":"organize","code":"other"}})",
                 {},
                 "unknown variant `organize`, expected one of `library`, `organise`, `rules`, `update`"},
        ReadCase{R"({"name":"error_shown","props":{"code":"rule_failed"}})", {}, "missing field `area`"},
        ReadCase{R"({"name":"error_shown","props":{"area":"update"}})", {}, "missing field `code`"},
        ReadCase{R"({"name":"error_shown","props":{"area":"update","code":"other","message":"x"}})",
                 {},
                 "unknown field `message`, expected `area` or `code`"}));

// The key decides which value set the value is read with, so "fr" reads as a Language and "dark"
// as an Appearance, in either key order. When both fields are missing, key is the one reported.
// Snapshot counts must be bucket texts, not numbers. When collections and rules are both missing,
// only collections is named.
INSTANTIATE_TEST_SUITE_P(
    SettingsAndSnapshot, AnalyticsEventReader,
    ::testing::Values(
        ReadCase{R"({"name":"setting_changed","props":{"key":"language","value":"fr"}})", SettingChanged{Language::Fr}},
        ReadCase{R"({"name":"setting_changed","props":{"value":"dark","key":"appearance"}})",
                 SettingChanged{Appearance::Dark}},
        ReadCase{R"({"name":"setting_changed","props":{"key":"language","value":"zh-CN"}})",
                 {},
                 "unknown variant `zh-CN`, expected one of `system`, `en`, `es`, `zh`, `ko`, `ja`, `de`, `fr`, "
                 "`pt_br`, `it`"},
        ReadCase{R"({"name":"setting_changed","props":{"key":"thumbnail_cache","value":"emptied"}})",
                 {},
                 "unknown variant `emptied`, expected `cleared`"},
        ReadCase{R"({"name":"setting_changed","props":{"key":"appearance"}})", {}, "missing field `value`"},
        ReadCase{R"({"name":"setting_changed","props":{"value":"dark"}})", {}, "missing field `key`"},
        ReadCase{R"({"name":"setting_changed","props":{}})", {}, "missing field `key`"},
        ReadCase{R"({"name":"setting_changed","props":{"key":"language","value":"fr","via":"menu"}})",
                 {},
                 "unknown field `via`, expected `key` or `value`"},
        ReadCase{R"({"name":"setting_changed","props":{"key":"Language","value":"fr"}})",
                 {},
                 "unknown variant `Language`, expected one of `appearance`, `language`, `thumbnail_cache`"},
        ReadCase{R"({"name":"setting_changed","props":null})", {}, "invalid type: null, expected an object"},
        ReadCase{
            R"({"name":"state_snapshot","props":{"appearance":"dark","language":"system","view_mode":"grid","sort":"newest","inspector":true,"screenshots_source":false,"captures":0,"projects":"1-50","collections":"0","rules":"0"}})",
            {},
            "invalid type: integer `0`, expected a string"},
        ReadCase{
            R"({"name":"state_snapshot","props":{"appearance":"dark","language":"system","view_mode":"grid","sort":"newest","inspector":true,"screenshots_source":false,"captures":"1-10","projects":"1-50","collections":"0","rules":"0"}})",
            {},
            "unknown variant `1-10`, expected one of `0`, `1-50`, `51-500`, `501-5000`, `5001+`"},
        ReadCase{
            R"({"name":"state_snapshot","props":{"appearance":"dark","language":"system","view_mode":"largeGrid","sort":"newest","inspector":true,"screenshots_source":false,"captures":"0","projects":"1-50","collections":"0","rules":"0"}})",
            {},
            "unknown variant `largeGrid`, expected one of `large_grid`, `grid`, `list`"},
        ReadCase{
            R"({"name":"state_snapshot","props":{"appearance":"dark","language":"system","view_mode":"grid","sort":"newest","inspector":"true","screenshots_source":false,"captures":"0","projects":"1-50","collections":"0","rules":"0"}})",
            {},
            "invalid type: string \"true\", expected a boolean"},
        ReadCase{
            R"({"name":"state_snapshot","props":{"appearance":"dark","language":"pt_br","view_mode":"list","sort":"last_viewed","inspector":false,"screenshots_source":false,"captures":"0","projects":"1-50"}})",
            {},
            "missing field `collections`"},
        ReadCase{
            R"({"name":"state_snapshot","props":{"appearance":"dark","language":"system","view_mode":"grid","sort":"newest","inspector":true,"screenshots_source":false,"captures":"0","projects":"0","collections":"0","rules":"0","theme":"dark"}})",
            {},
            "unknown field `theme`, expected one of `appearance`, `language`, `view_mode`, `sort`, `inspector`, "
            "`screenshots_source`, `captures`, `projects`, `collections`, `rules`"},
        ReadCase{R"({"name":"state_snapshot","props":["dark","system","grid","newest",true,false,"0","0","0","0"]})",
                 {},
                 "invalid type: sequence, expected an object"}));

// Values must match the value sets' exact spelling, so "favourites" is refused where the set holds
// "favorites". Each event accepts only its own props keys, as note_changed refusing via shows.
INSTANTIATE_TEST_SUITE_P(
    PageAndLibrary, AnalyticsEventReader,
    ::testing::Values(
        ReadCase{R"({"name":"onboarding_progressed","props":{"step":"story_next"}})",
                 OnboardingProgressed{OnboardingStep::StoryNext}},
        ReadCase{R"({"name":"onboarding_progressed","props":{"step":"story_next","at":1}})",
                 {},
                 "unknown field `at`, expected `step`"},
        ReadCase{R"({"name":"onboarding_progressed","props":{}})", {}, "missing field `step`"},
        ReadCase{R"({"name":"screen_viewed","props":{"screen":"settings"}})", ScreenViewed{ScreenName::Settings}},
        ReadCase{R"({"name":"screen_viewed","props":{"screen":"favourites"}})",
                 {},
                 "unknown variant `favourites`, expected one of `all_captures`, `recents`, `favorites`, "
                 "`screenshots`, `projects`, `project`, `collections`, `collection`, `source`, `smart_unorganised`, "
                 "`smart_duplicates`, `smart_cleanup`, `smart_sources`, `smart_rules`, `settings`"},
        ReadCase{R"({"name":"library_scan","props":{"trigger":"manual","duration":"s30_plus","captures":"5001+"}})",
                 LibraryScan{ScanTrigger::Manual, ScanDuration::Above30s, CountBucket::Above5000}},
        ReadCase{R"({"name":"library_scan","props":{"captures":"0"}})", {}, "missing field `trigger`"},
        ReadCase{
            R"({"name":"library_scan","props":{"trigger":"change","captures":"0"}})", {}, "missing field `duration`"},
        ReadCase{R"({"name":"captures_indexed","props":{"source":"library","count":3}})",
                 {},
                 "unknown field `count`, expected `source`"},
        ReadCase{R"({"name":"screenshots_source_changed","props":{"action":"synced"}})",
                 {},
                 "unknown variant `synced`, expected one of `connected`, `disconnected`, `synced_manually`"},
        ReadCase{R"({"name":"tag_changed","props":{"via":"batch","action":"added"}})",
                 TagChanged{MembershipAction::Added, TagVia::Batch}},
        ReadCase{R"({"name":"tag_changed","props":{"action":"added"}})", {}, "missing field `via`"},
        ReadCase{R"({"name":"tag_changed","props":{}})", {}, "missing field `action`"},
        ReadCase{R"({"name":"note_changed","props":{"action":"edited","via":"inspector"}})",
                 {},
                 "unknown field `via`, expected `action`"},
        ReadCase{R"({"name":"metadata_changed","props":{"field":"viewport"}})",
                 MetadataChanged{MetadataField::Viewport}},
        ReadCase{R"({"name":"search_performed","props":{"surface":"captures","results":0}})",
                 {},
                 "invalid type: integer `0`, expected a string"},
        ReadCase{R"({"name":"search_performed","props":{"surface":"Captures","results":"0"}})",
                 {},
                 "unknown variant `Captures`, expected one of `captures`, `projects`, `collections`, `sources`"}));

// Membership changes take the key via, not method, and their set lacks keyboard, which
// capture_organised accepts. collection_deleted is a unit and refuses an empty props object.
INSTANTIATE_TEST_SUITE_P(
    ProjectsCollectionsCaptures, AnalyticsEventReader,
    ::testing::Values(
        ReadCase{R"({"name":"project_created","props":{"with_capture":false}})", ProjectCreated{false}},
        ReadCase{R"({"name":"project_created","props":{}})", {}, "missing field `with_capture`"},
        ReadCase{R"({"name":"project_created","props":{"with_capture":1}})",
                 {},
                 "invalid type: integer `1`, expected a boolean"},
        ReadCase{R"({"name":"project_deleted","props":{"captures":"Kept"}})",
                 {},
                 "unknown variant `Kept`, expected one of `kept`, `recycled`, `none`"},
        ReadCase{R"({"name":"collection_membership_changed","props":{"action":"added","method":"menu"}})",
                 {},
                 "unknown field `method`, expected `action` or `via`"},
        ReadCase{R"({"name":"collection_membership_changed","props":{"action":"removed","via":"keyboard"}})",
                 {},
                 "unknown variant `keyboard`, expected one of `menu`, `inspector`, `drag`"},
        ReadCase{R"({"name":"collection_membership_changed","props":{"via":"menu"}})", {}, "missing field `action`"},
        ReadCase{R"({"name":"collection_deleted"})", CollectionDeleted{}},
        ReadCase{R"({"name":"collection_deleted","props":{}})", {}, "invalid type: map, expected null"},
        ReadCase{R"({"name":"capture_organised","props":{"via":"keyboard","action":"renamed"}})",
                 CaptureOrganised{OrganiseAction::Renamed, Method::Keyboard}},
        ReadCase{R"({"name":"capture_organised","props":{"action":"moved","via":"menu"}})",
                 {},
                 "unknown variant `moved`, expected one of `moved_to_project`, `renamed`, `recycled`, `favourited`, "
                 "`unfavourited`"},
        ReadCase{R"({"name":"capture_organised","props":{"action":"recycled"}})", {}, "missing field `via`"},
        ReadCase{R"({"name":"capture_opened","props":{"action":"source_opened","via":"menu"}})",
                 {},
                 "unknown field `via`, expected `action`"},
        ReadCase{R"({"name":"capture_opened","props":{"action":"Opened"}})",
                 {},
                 "unknown variant `Opened`, expected one of `opened`, `revealed`, `source_opened`"}));

// The control picks the value set for value: view_mode needs a ViewMode name, cleanup_bucket
// refuses all, and inspector takes shown or hidden rather than a boolean. A null value is refused
// like any other non-string. duplicates_resolved is a unit and takes null props.
INSTANTIATE_TEST_SUITE_P(
    ViewsDuplicatesRules, AnalyticsEventReader,
    ::testing::Values(
        ReadCase{R"({"name":"view_changed","props":{"control":"sidebar","value":"hidden"}})",
                 ViewChanged{ViewControl(std::in_place_index<9>, PanelVisibility::Hidden)}},
        ReadCase{R"({"name":"view_changed","props":{"control":"inspector","value":"shown"}})",
                 ViewChanged{ViewControl(std::in_place_index<8>, PanelVisibility::Shown)}},
        ReadCase{R"({"name":"view_changed","props":{"control":"view_mode","value":"largeGrid"}})",
                 {},
                 "unknown variant `largeGrid`, expected one of `large_grid`, `grid`, `list`"},
        ReadCase{R"({"name":"view_changed","props":{"control":"cleanup_bucket","value":"all"}})",
                 {},
                 "unknown variant `all`, expected one of `older_than_30`, `older_than_90`, `large_files`, "
                 "`recently_added`"},
        ReadCase{R"({"name":"view_changed","props":{"control":"inspector","value":true}})",
                 {},
                 "invalid type: boolean `true`, expected a string"},
        ReadCase{R"({"name":"view_changed","props":{"control":"time","value":null}})",
                 {},
                 "invalid type: null, expected a string"},
        ReadCase{R"({"name":"view_changed","props":{"control":"time"}})", {}, "missing field `value`"},
        ReadCase{R"({"name":"view_changed","props":{"value":"all"}})", {}, "missing field `control`"},
        ReadCase{R"({"name":"view_changed","props":{"control":"time","value":"all","extra":1}})",
                 {},
                 "unknown field `extra`, expected `control` or `value`"},
        ReadCase{R"({"name":"view_changed","props":{"control":"zoom","value":"all"}})",
                 {},
                 "unknown variant `zoom`, expected one of `filter`, `time`, `shape`, `sort`, `view_mode`, "
                 "`project_sort`, `project_filter`, `cleanup_bucket`, `inspector`, `sidebar`"},
        ReadCase{
            R"({"name":"view_changed","props":"sidebar"})", {}, "invalid type: string \"sidebar\", expected an object"},
        ReadCase{R"({"name":"duplicates_checked","props":{"found":"21+","trigger":"auto"}})",
                 DuplicatesChecked{DuplicatesTrigger::Auto, DuplicatesFound::Above20}},
        ReadCase{R"({"name":"duplicates_checked","props":{"trigger":"auto"}})", {}, "missing field `found`"},
        ReadCase{R"({"name":"duplicates_resolved","props":null})", DuplicatesResolved{}},
        ReadCase{
            R"({"name":"rule_saved","props":{"condition":"format_is","rule_action":"favourite","scope":"existing_and_future"}})",
            {},
            "missing field `edit`"},
        ReadCase{
            R"({"name":"rule_saved","props":{"condition":"format_is","rule_action":"favourite","scope":"existing_and_future","edit":"true"}})",
            {},
            "invalid type: string \"true\", expected a boolean"},
        ReadCase{
            R"({"name":"rule_saved","props":{"condition":"format_is","rule_action":"favourite","scope":"existingAndFuture","edit":true}})",
            {},
            "unknown variant `existingAndFuture`, expected `existing_and_future` or `future_only`"},
        ReadCase{
            R"({"name":"rule_changed","props":{"change":"deleted"}})", {}, "unknown field `change`, expected `action`"},
        ReadCase{R"({"name":"rules_applied","props":{}})", {}, "invalid type: map, expected null"}));

// check_event_props refuses in three ways, as the rows show: a cohort outside the accepted forms,
// an app version outside the dotted form, and an error code paired with another area. For cohorts,
// "older", "2025-03" and "2025-12" pass, while "2025-3", "2025-00", "2025-13", other separators, a
// trailing space and empty text fail.
TEST(AnalyticsEventCheck, RefusesOnlyTheThreeKindsOfBadProps) {
  const std::vector<std::pair<std::string, bool>> cohorts = {
      {"older", true},    {"2025-03", true},  {"2025-12", true},   {"2025-+3", true},  {"2025-00", false},
      {"2025-13", false}, {"2025-3", false},  {"25-03-01", false}, {"2025/03", false}, {"older ", false},
      {"", false},        {"202a-03", false}, {"2025-1+", false},  {"2025-+0", false}};
  for (const auto& [cohort, passes] : cohorts) {
    EXPECT_EQ(check_event_props(AppActive{true, true, Returning::New, cohort}), passes) << cohort;
  }
  // A version needs exactly three dot-separated numeric parts, none of them empty. Part length is
  // bounded: "12.345.6789" passes while "1234.0.1", "1.1234.1" and "1.0.12345" fail.
  const std::vector<std::pair<std::string, bool>> versions = {
      {"1.0.1", true}, {"12.345.6789", true}, {"1.0", false},       {"1.0.1.2", false}, {"1.a.1", false},
      {"1..1", false}, {"1234.0.1", false},   {"1.0.12345", false}, {"", false},        {"beta", false},
      {".1.1", false}, {"1.1.", false},       {"1.1234.1", false}};
  for (const auto& [version, passes] : versions) {
    // The standalone version check and the event check are both asked, so they must agree on every
    // row.
    EXPECT_EQ(check_version_text(version), passes) << version;
    EXPECT_EQ(check_event_props(AppUpdated{version}), passes) << version;
  }
  // Other pairs with any area. Every other code passes only in its own area, so move_failed fails
  // under both update and library.
  EXPECT_FALSE(check_event_props(ErrorShown{ErrorArea::Update, ErrorCode::MoveFailed}));
  EXPECT_FALSE(check_event_props(ErrorShown{ErrorArea::Library, ErrorCode::MoveFailed}));
  EXPECT_FALSE(check_event_props(ErrorShown{ErrorArea::Organise, ErrorCode::RuleFailed}));
  EXPECT_TRUE(check_event_props(ErrorShown{ErrorArea::Update, ErrorCode::Other}));
  EXPECT_TRUE(check_event_props(ErrorShown{ErrorArea::Rules, ErrorCode::Other}));
  // The twelve codes other than Other, each paired with the one area it belongs to. Together with
  // Other, that covers all thirteen ErrorCode names.
  const std::vector<std::pair<ErrorArea, ErrorCode>> own = {
      {ErrorArea::Library, ErrorCode::FolderUnavailable},    {ErrorArea::Library, ErrorCode::ScanFailed},
      {ErrorArea::Library, ErrorCode::MetadataSaveFailed},   {ErrorArea::Organise, ErrorCode::MoveFailed},
      {ErrorArea::Organise, ErrorCode::RenameFailed},        {ErrorArea::Organise, ErrorCode::RecycleFailed},
      {ErrorArea::Organise, ErrorCode::ProjectCreateFailed}, {ErrorArea::Organise, ErrorCode::ProjectDeleteFailed},
      {ErrorArea::Organise, ErrorCode::CollectionFailed},    {ErrorArea::Rules, ErrorCode::RuleFailed},
      {ErrorArea::Update, ErrorCode::CheckFailed},           {ErrorArea::Update, ErrorCode::InstallFailed}};
  for (const auto& [area, code] : own) EXPECT_TRUE(check_event_props(ErrorShown{area, code})) << value_name(code);
  // An event with no cohort, version or error fields, here a default search, passes the check.
  EXPECT_TRUE(check_event_props(SearchPerformed{}));
}

// language_code keeps the plain two-letter codes, turns zh-CN into zh and pt-BR into pt_br, and
// gives en for anything else. That includes lowercase zh-cn, uppercase PT-BR, es-ES and empty
// text, so matching is exact and case-sensitive.
TEST(AnalyticsEventCheck, LanguageCodesAndBuckets) {
  const std::vector<std::pair<std::string, std::string>> locales = {
      {"zh-CN", "zh"}, {"pt-BR", "pt_br"}, {"es", "es"}, {"ko", "ko"},   {"ja", "ja"},
      {"de", "de"},    {"fr", "fr"},       {"it", "it"}, {"en", "en"},   {"zh-cn", "en"},
      {"es-ES", "en"}, {"por", "en"},      {"", "en"},   {"PT-BR", "en"}};
  for (const auto& [locale, code] : locales) EXPECT_EQ(language_code(locale), code) << locale;

  // Bucket upper bounds are inclusive: 50 stays in 1-50, and 51 starts 51-500. The largest uint64
  // value lands in 5001+.
  const std::vector<std::pair<std::uint64_t, CountBucket>> counts = {{0, CountBucket::Zero},
                                                                     {1, CountBucket::From1To50},
                                                                     {50, CountBucket::From1To50},
                                                                     {51, CountBucket::From51To500},
                                                                     {500, CountBucket::From51To500},
                                                                     {501, CountBucket::From501To5000},
                                                                     {5000, CountBucket::From501To5000},
                                                                     {5001, CountBucket::Above5000},
                                                                     {UINT64_MAX, CountBucket::Above5000}};
  for (const auto& [count, bucket] : counts) EXPECT_EQ(count_bucket(count), bucket) << count;

  // Duration lower bounds are inclusive: 1.0 is s1_5, 5.0 is s5_30 and 30.0 is s30_plus, while 0.0
  // and 0.9 are lt1s.
  const std::vector<std::pair<double, std::string_view>> durations = {
      {0.0, "lt1s"}, {0.9, "lt1s"}, {1.0, "s1_5"}, {4.99, "s1_5"}, {5.0, "s5_30"}, {29.9, "s5_30"}, {30.0, "s30_plus"}};
  for (const auto& [seconds, bucket] : durations) EXPECT_EQ(value_name(scan_duration(seconds)), bucket) << seconds;
}
