// The typed usage-statistics event: its 33 cases in their fixed order, every value set with its wire names,
// the props writers and the check every event passes before it is recorded. The one place these names live.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "base/json.h"
#include "feature_events/feature_events.h"
#include "settings/settings.h"

namespace glimbra::analytics {

// A closed value set: ValueSet<E>::names lists the wire texts of E's members in member order. The order is
// part of the definition: a member's position is its index, and reading errors list the names in it.
template <class E>
struct ValueSet;

// Satisfied by an enum exactly when ValueSet has a specialization for it with a names member.
// value_name and value_from_name require it, so calling either with an enum that has no table
// fails to compile instead of misbehaving at run time.
template <class E>
concept ValueSetMember = requires {
  ValueSet<E>::names;
};

template <ValueSetMember E>
constexpr std::string_view value_name(E member) {
  // The member's underlying number is used as its position in names. This holds because every enum
  // declared here numbers its members from 0 upward in declared order. Returning::D2To7 is 2, so
  // it yields d2_7.
  return ValueSet<E>::names[static_cast<std::size_t>(member)];
}

// The member whose name is exactly `text` (case and blanks count).
template <ValueSetMember E>
constexpr std::optional<E> value_from_name(std::string_view text) {
  // Scans names in member order and casts the first matching position back to E. For example d8_30
  // matches at position 3 and yields Returning::D8To30, whereas D8_30, or d8_30 with a trailing
  // blank, match nothing and give std::nullopt.
  for (std::size_t i = 0; i < ValueSet<E>::names.size(); ++i) {
    if (ValueSet<E>::names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Defines ValueSet<Enum>::names as a std::array of string_view whose length std::to_array takes
// from the texts given, so a set of 5 texts has size 5. The macro must be used inside this
// namespace, since it specializes ValueSet, and it is undefined after the last set.
#define GLIMBRA_VALUE_SET(Enum, ...)                                                    \
  template <>                                                                           \
  struct ValueSet<Enum> {                                                               \
    static constexpr std::array names = std::to_array<std::string_view>({__VA_ARGS__}); \
  }

// The two kinds of statistics: anonymous counts, and counts tied to the install id.
enum class Tier : std::uint8_t { Aggregate, Usage };
GLIMBRA_VALUE_SET(Tier, "aggregate", "usage");

// Appearance, Milestone, MembershipMethod and Method take their names from tables declared in the
// included headers. Binding a constexpr reference keeps each set in step with its table instead of
// repeating the texts here.
template <>
struct ValueSet<Appearance> {
  static constexpr const auto& names = kAppearanceNames;
};
template <>
struct ValueSet<Milestone> {
  static constexpr const auto& names = kMilestoneNames;
};

enum class Returning : std::uint8_t { New, D1, D2To7, D8To30, D31Plus };
GLIMBRA_VALUE_SET(Returning, "new", "d1", "d2_7", "d8_30", "d31_plus");

enum class OpenTrigger : std::uint8_t { Launch, Foreground };
GLIMBRA_VALUE_SET(OpenTrigger, "launch", "foreground");

enum class SinceFirstUse : std::uint8_t { D0, D1To6, D7To29, D30Plus };
GLIMBRA_VALUE_SET(SinceFirstUse, "d0", "d1_6", "d7_29", "d30_plus");

enum class ErrorArea : std::uint8_t { Library, Organise, Rules, Update };
GLIMBRA_VALUE_SET(ErrorArea, "library", "organise", "rules", "update");

enum class ErrorCode : std::uint8_t {
  FolderUnavailable,
  ScanFailed,
  MetadataSaveFailed,
  MoveFailed,
  RenameFailed,
  RecycleFailed,
  ProjectCreateFailed,
  ProjectDeleteFailed,
  CollectionFailed,
  RuleFailed,
  CheckFailed,
  InstallFailed,
  Other,
};
// check_event_props rejects an error_shown whose code belongs to another area, so a code's area
// matters as well as its position in this list.
GLIMBRA_VALUE_SET(ErrorCode, "folder_unavailable", "scan_failed", "metadata_save_failed", "move_failed",
                  "rename_failed", "recycle_failed", "project_create_failed", "project_delete_failed",
                  "collection_failed", "rule_failed", "check_failed", "install_failed", "other");

enum class Language : std::uint8_t { System, En, Es, Zh, Ko, Ja, De, Fr, PtBr, It };
// language_code only ever yields one of these texts: zh for zh-CN, pt_br for pt-BR, en for any
// unlisted locale. system is a member it never returns.
GLIMBRA_VALUE_SET(Language, "system", "en", "es", "zh", "ko", "ja", "de", "fr", "pt_br", "it");

enum class ViewMode : std::uint8_t { LargeGrid, Grid, List };
GLIMBRA_VALUE_SET(ViewMode, "large_grid", "grid", "list");

enum class SortOrder : std::uint8_t { Newest, Oldest, Name, Size, LastViewed };
GLIMBRA_VALUE_SET(SortOrder, "newest", "oldest", "name", "size", "last_viewed");

enum class CountBucket : std::uint8_t { Zero, From1To50, From51To500, From501To5000, Above5000 };
// The names are range texts, not identifiers. count_bucket puts 0 in 0, 50 in 1-50, 51 in 51-500,
// 5000 in 501-5000 and 5001 in 5001+.
GLIMBRA_VALUE_SET(CountBucket, "0", "1-50", "51-500", "501-5000", "5001+");

enum class ThumbnailCacheAction : std::uint8_t { Cleared };
// A one-member set: a setting_changed for the thumbnail cache can report only that it was cleared,
// never any other value.
GLIMBRA_VALUE_SET(ThumbnailCacheAction, "cleared");

// Which setting a setting_changed reports; the index of its value's type in `Setting`.
enum class SettingKey : std::uint8_t { Appearance, Language, ThumbnailCache };
// SettingKey and the alternatives of Setting must list their three entries in the same order.
// Index 0 is appearance, 1 is language and 2 is thumbnail_cache in both, so reordering one alone
// pairs keys with the wrong values.
GLIMBRA_VALUE_SET(SettingKey, "appearance", "language", "thumbnail_cache");

enum class OnboardingStep : std::uint8_t {
  StoryNext,
  StoryBack,
  StorySkipped,
  StoryFinished,
  FolderChosen,
  FolderDetectedUsed,
  ScreenshotsConnected,
  ScreenshotsSkipped,
  OnboardingReset,
};
GLIMBRA_VALUE_SET(OnboardingStep, "story_next", "story_back", "story_skipped", "story_finished", "folder_chosen",
                  "folder_detected_used", "screenshots_connected", "screenshots_skipped", "onboarding_reset");

enum class ScreenName : std::uint8_t {
  AllCaptures,
  Recents,
  Favorites,
  Screenshots,
  Projects,
  Project,
  Collections,
  Collection,
  Source,
  SmartUnorganised,
  SmartDuplicates,
  SmartCleanup,
  SmartSources,
  SmartRules,
  Settings,
};
GLIMBRA_VALUE_SET(ScreenName, "all_captures", "recents", "favorites", "screenshots", "projects", "project",
                  "collections", "collection", "source", "smart_unorganised", "smart_duplicates", "smart_cleanup",
                  "smart_sources", "smart_rules", "settings");

enum class ScanTrigger : std::uint8_t { Initial, Change, Manual };
GLIMBRA_VALUE_SET(ScanTrigger, "initial", "change", "manual");

enum class ScanDuration : std::uint8_t { Below1s, From1To5s, From5To30s, Above30s };
// scan_duration's bounds are strict. A 0.5 s scan gives lt1s, 4.9 s gives s1_5, exactly 5 s gives
// s5_30 and exactly 30 s gives s30_plus.
GLIMBRA_VALUE_SET(ScanDuration, "lt1s", "s1_5", "s5_30", "s30_plus");

enum class IndexedSource : std::uint8_t { Library, Screenshots };
GLIMBRA_VALUE_SET(IndexedSource, "library", "screenshots");

enum class ScreenshotsAction : std::uint8_t { Connected, Disconnected, SyncedManually };
GLIMBRA_VALUE_SET(ScreenshotsAction, "connected", "disconnected", "synced_manually");

enum class CapturesOutcome : std::uint8_t { Kept, Recycled, None };
GLIMBRA_VALUE_SET(CapturesOutcome, "kept", "recycled", "none");

enum class CollectionChange : std::uint8_t { Renamed, Appearance, Both };
GLIMBRA_VALUE_SET(CollectionChange, "renamed", "appearance", "both");

enum class MembershipAction : std::uint8_t { Added, Removed };
GLIMBRA_VALUE_SET(MembershipAction, "added", "removed");

using glimbra::MembershipMethod;
template <>
struct ValueSet<MembershipMethod> {
  static constexpr const auto& names = kMembershipMethodNames;
};

enum class OrganiseAction : std::uint8_t { MovedToProject, Renamed, Recycled, Favourited, Unfavourited };
GLIMBRA_VALUE_SET(OrganiseAction, "moved_to_project", "renamed", "recycled", "favourited", "unfavourited");

using glimbra::Method;
template <>
struct ValueSet<Method> {
  static constexpr const auto& names = kMethodNames;
};

enum class OpenAction : std::uint8_t { Opened, Revealed, SourceOpened };
GLIMBRA_VALUE_SET(OpenAction, "opened", "revealed", "source_opened");

enum class TagVia : std::uint8_t { Inspector, Batch };
GLIMBRA_VALUE_SET(TagVia, "inspector", "batch");

enum class NoteAction : std::uint8_t { Added, Edited, Removed };
GLIMBRA_VALUE_SET(NoteAction, "added", "edited", "removed");

enum class MetadataField : std::uint8_t { SourceUrl, Viewport, Kind };
GLIMBRA_VALUE_SET(MetadataField, "source_url", "viewport", "kind");

enum class SearchSurface : std::uint8_t { Captures, Projects, Collections, Sources };
GLIMBRA_VALUE_SET(SearchSurface, "captures", "projects", "collections", "sources");

enum class SearchResults : std::uint8_t { None, From1To10, Above10 };
// Like CountBucket, these names are ranges. No results is 0, ten results are 1-10, and eleven or
// more are 11+.
GLIMBRA_VALUE_SET(SearchResults, "0", "1-10", "11+");

// Which view control a view_changed reports; the index of its value's type in `ViewControl`.
enum class ViewControlKind : std::uint8_t {
  Filter,
  Time,
  Shape,
  Sort,
  ViewMode,
  ProjectSort,
  ProjectFilter,
  CleanupBucket,
  Inspector,
  // Inspector and Sidebar both carry PanelVisibility in ViewControl, at positions 8 and 9, so both
  // report their value as shown or hidden.
  Sidebar,
};
GLIMBRA_VALUE_SET(ViewControlKind, "filter", "time", "shape", "sort", "view_mode", "project_sort", "project_filter",
                  "cleanup_bucket", "inspector", "sidebar");

enum class ContentFilter : std::uint8_t { All, Desktop, Mobile, SelectedArea, Png, Jpg, Pdf };
GLIMBRA_VALUE_SET(ContentFilter, "all", "desktop", "mobile", "selected_area", "png", "jpg", "pdf");

enum class TimeFilter : std::uint8_t { All, Today, Yesterday, ThisWeek, ThisMonth, Older };
GLIMBRA_VALUE_SET(TimeFilter, "all", "today", "yesterday", "this_week", "this_month", "older");

enum class ShapeFilter : std::uint8_t { All, Landscape, Portrait, Square, VeryTall, VeryWide };
GLIMBRA_VALUE_SET(ShapeFilter, "all", "landscape", "portrait", "square", "very_tall", "very_wide");

enum class ProjectSort : std::uint8_t { Name, Newest, Oldest, MostCaptures, LeastCaptures };
GLIMBRA_VALUE_SET(ProjectSort, "name", "newest", "oldest", "most_captures", "least_captures");

enum class ProjectFilter : std::uint8_t { All, WithCaptures, Empty, RecentlyActive };
GLIMBRA_VALUE_SET(ProjectFilter, "all", "with_captures", "empty", "recently_active");

enum class CleanupBucket : std::uint8_t { OlderThan30, OlderThan90, LargeFiles, RecentlyAdded };
GLIMBRA_VALUE_SET(CleanupBucket, "older_than_30", "older_than_90", "large_files", "recently_added");

enum class PanelVisibility : std::uint8_t { Shown, Hidden };
GLIMBRA_VALUE_SET(PanelVisibility, "shown", "hidden");

enum class DuplicatesTrigger : std::uint8_t { Auto, Manual };
GLIMBRA_VALUE_SET(DuplicatesTrigger, "auto", "manual");

enum class DuplicatesFound : std::uint8_t { None, From1To5, From6To20, Above20 };
GLIMBRA_VALUE_SET(DuplicatesFound, "0", "1-5", "6-20", "21+");

// In the order of the rules store's kinds of condition and action, so a kind maps onto its value by position.
enum class ConditionKind : std::uint8_t {
  SourceDomainEquals,
  SourceDomainContains,
  IsScreenshot,
  FormatIs,
  ShapeIs,
  FileSizeGreaterThan,
};
// The wire text file_size_gt is shorter than the member name. value_name and value_from_name go
// only by positions and the texts in names, so a member's spelling and its wire text need not
// agree.
GLIMBRA_VALUE_SET(ConditionKind, "source_domain_equals", "source_domain_contains", "is_screenshot", "format_is",
                  "shape_is", "file_size_gt");

enum class ActionKind : std::uint8_t { MoveToProject, AddToCollection, AddTag, Favourite };
GLIMBRA_VALUE_SET(ActionKind, "move_to_project", "add_to_collection", "add_tag", "favourite");

enum class ScopeKind : std::uint8_t { ExistingAndFuture, FutureOnly };
GLIMBRA_VALUE_SET(ScopeKind, "existing_and_future", "future_only");

enum class RuleChange : std::uint8_t { Enabled, Disabled, Deleted };
GLIMBRA_VALUE_SET(RuleChange, "enabled", "disabled", "deleted");

#undef GLIMBRA_VALUE_SET

// A setting and its new value; the alternative's index is its SettingKey.
using Setting = std::variant<Appearance, Language, ThumbnailCacheAction>;

// A view control and the value it was set to; the alternative's index is its ViewControlKind (the inspector
// and the sidebar share one value set, so build those two with std::in_place_index).
using ViewControl = std::variant<ContentFilter, TimeFilter, ShapeFilter, SortOrder, ViewMode, ProjectSort,
                                 ProjectFilter, CleanupBucket, PanelVisibility, PanelVisibility>;

// One named field of a record: its wire key and where it lives.
template <class Record, class Value>
struct Field {
  // A string_view, so the text it views must outlive the Field; every Fields list here passes
  // string literals, which do.
  std::string_view name;
  // A pointer to member, so one generic routine can read or set this field on any Record object
  // through record.*member.
  Value Record::*member;
};

// Deduces Record and Value from the member pointer. For example, field("trigger",
// &AppOpened::trigger) is a Field<AppOpened, OpenTrigger> with no template arguments written.
template <class Record, class Value>
constexpr Field<Record, Value> field(std::string_view name, Value Record::*member) {
  return {name, member};
}

// Fields<Record>::list: the record's fields in declared order, which is the order reading errors name them
// in and the order in which a missing field is looked for. Every field is required; a field is a boolean, a
// text or a member of a value set.
template <class Record>
struct Fields;

// The cases of Event, in their fixed order (the comment gives the index).

struct AppActive {  // 0
  bool week_first = false;
  bool month_first = false;
  Returning returning = Returning::New;
  std::string cohort;  // YYYY-MM or "older"
  bool operator==(const AppActive&) const = default;
};
template <>
struct Fields<AppActive> {
  // A std::tuple because each Field has its own Value type. Here that is two booleans, a Returning
  // and a string, in the order week_first, month_first, returning, cohort.
  static constexpr std::tuple list{field("week_first", &AppActive::week_first),
                                   field("month_first", &AppActive::month_first),
                                   field("returning", &AppActive::returning), field("cohort", &AppActive::cohort)};
};

struct AppOpened {  // 1
  OpenTrigger trigger = OpenTrigger::Launch;
  bool operator==(const AppOpened&) const = default;
};
template <>
struct Fields<AppOpened> {
  static constexpr std::tuple list{field("trigger", &AppOpened::trigger)};
};

struct AppUpdated {  // 2
  std::string from_version;
  bool operator==(const AppUpdated&) const = default;
};
template <>
struct Fields<AppUpdated> {
  static constexpr std::tuple list{field("from_version", &AppUpdated::from_version)};
};

struct MilestoneReached {  // 3
  Milestone milestone = Milestone::OnboardingCompleted;
  // Set by record_milestone from the stored first-use day at the moment the milestone is first
  // added. For example, 10 days after that day gives d7_29.
  SinceFirstUse since_first_use = SinceFirstUse::D0;
  bool operator==(const MilestoneReached&) const = default;
};
template <>
struct Fields<MilestoneReached> {
  static constexpr std::tuple list{field("milestone", &MilestoneReached::milestone),
                                   field("since_first_use", &MilestoneReached::since_first_use)};
};

struct ErrorShown {  // 4
  ErrorArea area = ErrorArea::Library;
  // check_event_props rejects the event when code belongs to an area other than area. The pair
  // must agree, not merely be two valid names.
  ErrorCode code = ErrorCode::Other;
  bool operator==(const ErrorShown&) const = default;
};
template <>
struct Fields<ErrorShown> {
  static constexpr std::tuple list{field("area", &ErrorShown::area), field("code", &ErrorShown::code)};
};

// Its only content is the Setting variant, whose held alternative's index gives the key. For
// example, index 1 holding Language::Fr pairs language with fr.
struct SettingChanged {  // 5
  Setting setting;
  bool operator==(const SettingChanged&) const = default;
};

// Empty, like ProjectRenamed, ProjectAppearanceChanged, CollectionDeleted, DuplicatesResolved and
// RulesApplied. kCaseWithoutContent is therefore true for it, so its props are empty in the queue
// and its wire form is its name alone.
struct AnalyticsEnabled {  // 6
  bool operator==(const AnalyticsEnabled&) const = default;
};

// state_snapshot_text writes these fields in the Fields list order, not the byte order event_props
// uses, and that text is compared with the previous one. Reordering the list therefore changes the
// text even when no value changed.
struct StateSnapshot {  // 7
  Appearance appearance = Appearance::Dark;
  Language language = Language::System;
  ViewMode view_mode = ViewMode::Grid;
  SortOrder sort = SortOrder::Newest;
  bool inspector = false;
  bool screenshots_source = false;
  // Counts appear only as buckets from count_bucket, so 120 captures and 499 captures both report
  // 51-500.
  CountBucket captures = CountBucket::Zero;
  CountBucket projects = CountBucket::Zero;
  CountBucket collections = CountBucket::Zero;
  CountBucket rules = CountBucket::Zero;
  bool operator==(const StateSnapshot&) const = default;
};
template <>
struct Fields<StateSnapshot> {
  static constexpr std::tuple list{field("appearance", &StateSnapshot::appearance),
                                   field("language", &StateSnapshot::language),
                                   field("view_mode", &StateSnapshot::view_mode),
                                   field("sort", &StateSnapshot::sort),
                                   field("inspector", &StateSnapshot::inspector),
                                   field("screenshots_source", &StateSnapshot::screenshots_source),
                                   field("captures", &StateSnapshot::captures),
                                   field("projects", &StateSnapshot::projects),
                                   field("collections", &StateSnapshot::collections),
                                   field("rules", &StateSnapshot::rules)};
};

struct OnboardingProgressed {  // 8
  OnboardingStep step = OnboardingStep::StoryNext;
  bool operator==(const OnboardingProgressed&) const = default;
};
template <>
struct Fields<OnboardingProgressed> {
  static constexpr std::tuple list{field("step", &OnboardingProgressed::step)};
};

struct ScreenViewed {  // 9
  ScreenName screen = ScreenName::AllCaptures;
  bool operator==(const ScreenViewed&) const = default;
};
template <>
struct Fields<ScreenViewed> {
  static constexpr std::tuple list{field("screen", &ScreenViewed::screen)};
};

struct LibraryScan {  // 10
  ScanTrigger trigger = ScanTrigger::Initial;
  // Bucketed by scan_duration: a 2.5 s scan reports s1_5 and a 45 s scan reports s30_plus.
  ScanDuration duration = ScanDuration::Below1s;
  CountBucket captures = CountBucket::Zero;
  bool operator==(const LibraryScan&) const = default;
};
template <>
struct Fields<LibraryScan> {
  static constexpr std::tuple list{field("trigger", &LibraryScan::trigger), field("duration", &LibraryScan::duration),
                                   field("captures", &LibraryScan::captures)};
};

struct CapturesIndexed {  // 11
  IndexedSource source = IndexedSource::Library;
  bool operator==(const CapturesIndexed&) const = default;
};
template <>
struct Fields<CapturesIndexed> {
  static constexpr std::tuple list{field("source", &CapturesIndexed::source)};
};

struct ScreenshotsSourceChanged {  // 12
  ScreenshotsAction action = ScreenshotsAction::Connected;
  bool operator==(const ScreenshotsSourceChanged&) const = default;
};
template <>
struct Fields<ScreenshotsSourceChanged> {
  static constexpr std::tuple list{field("action", &ScreenshotsSourceChanged::action)};
};

struct ProjectCreated {  // 13
  bool with_capture = false;
  bool operator==(const ProjectCreated&) const = default;
};
template <>
struct Fields<ProjectCreated> {
  static constexpr std::tuple list{field("with_capture", &ProjectCreated::with_capture)};
};

struct ProjectRenamed {  // 14
  bool operator==(const ProjectRenamed&) const = default;
};

struct ProjectAppearanceChanged {  // 15
  bool operator==(const ProjectAppearanceChanged&) const = default;
};

struct ProjectDeleted {  // 16
  CapturesOutcome captures = CapturesOutcome::None;
  bool operator==(const ProjectDeleted&) const = default;
};
template <>
struct Fields<ProjectDeleted> {
  static constexpr std::tuple list{field("captures", &ProjectDeleted::captures)};
};

struct CollectionCreated {  // 17
  bool with_captures = false;
  bool operator==(const CollectionCreated&) const = default;
};
template <>
struct Fields<CollectionCreated> {
  static constexpr std::tuple list{field("with_captures", &CollectionCreated::with_captures)};
};

struct CollectionUpdated {  // 18
  CollectionChange change = CollectionChange::Renamed;
  bool operator==(const CollectionUpdated&) const = default;
};
template <>
struct Fields<CollectionUpdated> {
  static constexpr std::tuple list{field("change", &CollectionUpdated::change)};
};

struct CollectionDeleted {  // 19
  bool operator==(const CollectionDeleted&) const = default;
};

struct CollectionMembershipChanged {  // 20
  MembershipAction action = MembershipAction::Added;
  // Its texts come from kMembershipMethodNames. track_collection_membership records this case only
  // when the command's via text is exactly one of them.
  MembershipMethod via = MembershipMethod::Menu;
  bool operator==(const CollectionMembershipChanged&) const = default;
};
template <>
struct Fields<CollectionMembershipChanged> {
  static constexpr std::tuple list{field("action", &CollectionMembershipChanged::action),
                                   field("via", &CollectionMembershipChanged::via)};
};

struct CaptureOrganised {  // 21
  OrganiseAction action = OrganiseAction::MovedToProject;
  // Method's texts come from kMethodNames. parse_analytics_method passes a via text on only when
  // it is exactly one of them.
  Method via = Method::Menu;
  bool operator==(const CaptureOrganised&) const = default;
};
template <>
struct Fields<CaptureOrganised> {
  static constexpr std::tuple list{field("action", &CaptureOrganised::action), field("via", &CaptureOrganised::via)};
};

struct CaptureOpened {  // 22
  OpenAction action = OpenAction::Opened;
  bool operator==(const CaptureOpened&) const = default;
};
template <>
struct Fields<CaptureOpened> {
  static constexpr std::tuple list{field("action", &CaptureOpened::action)};
};

struct TagChanged {  // 23
  // Reuses MembershipAction, so a tag is reported as added or removed in the same words as a
  // collection member.
  MembershipAction action = MembershipAction::Added;
  TagVia via = TagVia::Inspector;
  bool operator==(const TagChanged&) const = default;
};
template <>
struct Fields<TagChanged> {
  static constexpr std::tuple list{field("action", &TagChanged::action), field("via", &TagChanged::via)};
};

struct NoteChanged {  // 24
  NoteAction action = NoteAction::Added;
  bool operator==(const NoteChanged&) const = default;
};
template <>
struct Fields<NoteChanged> {
  static constexpr std::tuple list{field("action", &NoteChanged::action)};
};

struct MetadataChanged {  // 25
  // Named field, like the helper function. Inside MetadataChanged this member hides that name.
  MetadataField field = MetadataField::SourceUrl;
  bool operator==(const MetadataChanged&) const = default;
};
template <>
struct Fields<MetadataChanged> {
  // Qualified as analytics::field so the call names the namespace-scope helper, since the record
  // has a member of the same name.
  static constexpr std::tuple list{analytics::field("field", &MetadataChanged::field)};
};

struct SearchPerformed {  // 26
  SearchSurface surface = SearchSurface::Captures;
  SearchResults results = SearchResults::None;
  bool operator==(const SearchPerformed&) const = default;
};
template <>
struct Fields<SearchPerformed> {
  static constexpr std::tuple list{field("surface", &SearchPerformed::surface),
                                   field("results", &SearchPerformed::results)};
};

// Build the inspector and sidebar alternatives with std::in_place_index<8> and
// std::in_place_index<9>. Constructing the variant from a bare PanelVisibility does not compile,
// since two alternatives have that type.
struct ViewChanged {  // 27
  ViewControl control;
  bool operator==(const ViewChanged&) const = default;
};

struct DuplicatesChecked {  // 28
  DuplicatesTrigger trigger = DuplicatesTrigger::Auto;
  DuplicatesFound found = DuplicatesFound::None;
  bool operator==(const DuplicatesChecked&) const = default;
};
template <>
struct Fields<DuplicatesChecked> {
  static constexpr std::tuple list{field("trigger", &DuplicatesChecked::trigger),
                                   field("found", &DuplicatesChecked::found)};
};

struct DuplicatesResolved {  // 29
  bool operator==(const DuplicatesResolved&) const = default;
};

struct RuleSaved {  // 30
  ConditionKind condition = ConditionKind::SourceDomainEquals;
  ActionKind rule_action = ActionKind::MoveToProject;
  ScopeKind scope = ScopeKind::ExistingAndFuture;
  bool edit = false;
  bool operator==(const RuleSaved&) const = default;
};
template <>
struct Fields<RuleSaved> {
  static constexpr std::tuple list{field("condition", &RuleSaved::condition),
                                   field("rule_action", &RuleSaved::rule_action), field("scope", &RuleSaved::scope),
                                   field("edit", &RuleSaved::edit)};
};

struct RuleChanged {  // 31
  RuleChange action = RuleChange::Enabled;
  bool operator==(const RuleChanged&) const = default;
};
template <>
struct Fields<RuleChanged> {
  static constexpr std::tuple list{field("action", &RuleChanged::action)};
};

struct RulesApplied {  // 32
  bool operator==(const RulesApplied&) const = default;
};

// One usage-statistics event; its index() is the case's fixed position.
using Event =
    std::variant<AppActive, AppOpened, AppUpdated, MilestoneReached, ErrorShown, SettingChanged, AnalyticsEnabled,
                 StateSnapshot, OnboardingProgressed, ScreenViewed, LibraryScan, CapturesIndexed,
                 ScreenshotsSourceChanged, ProjectCreated, ProjectRenamed, ProjectAppearanceChanged, ProjectDeleted,
                 CollectionCreated, CollectionUpdated, CollectionDeleted, CollectionMembershipChanged, CaptureOrganised,
                 CaptureOpened, TagChanged, NoteChanged, MetadataChanged, SearchPerformed, ViewChanged,
                 DuplicatesChecked, DuplicatesResolved, RuleSaved, RuleChanged, RulesApplied>;

// The wire names of the cases, by index.
inline constexpr std::array<std::string_view, 33> kEventNames = {"app_active",
                                                                 "app_opened",
                                                                 "app_updated",
                                                                 "milestone_reached",
                                                                 "error_shown",
                                                                 "setting_changed",
                                                                 "analytics_enabled",
                                                                 "state_snapshot",
                                                                 "onboarding_progressed",
                                                                 "screen_viewed",
                                                                 "library_scan",
                                                                 "captures_indexed",
                                                                 "screenshots_source_changed",
                                                                 "project_created",
                                                                 "project_renamed",
                                                                 "project_appearance_changed",
                                                                 "project_deleted",
                                                                 "collection_created",
                                                                 "collection_updated",
                                                                 "collection_deleted",
                                                                 "collection_membership_changed",
                                                                 "capture_organised",
                                                                 "capture_opened",
                                                                 "tag_changed",
                                                                 "note_changed",
                                                                 "metadata_changed",
                                                                 "search_performed",
                                                                 "view_changed",
                                                                 "duplicates_checked",
                                                                 "duplicates_resolved",
                                                                 "rule_saved",
                                                                 "rule_changed",
                                                                 "rules_applied"};
// Fails to compile when a case is added to Event without a name here, or a name without a case. It
// cannot catch two names swapped, which would misname both cases on the wire.
static_assert(std::variant_size_v<Event> == kEventNames.size());

// Cases that carry nothing: their props are absent (or null) on the wire and empty in the queue.
template <class Case>
inline constexpr bool kCaseWithoutContent = std::is_empty_v<Case>;

// The wire name of the held case. For example, a RuleSaved event has index() 30, and position 30
// of kEventNames holds rule_saved.
std::string_view event_name(const Event& event);

// The props object as the queue and the batches hold it: members in ascending byte order of their names,
// empty for a case without content.
Json event_props(const Event& event);

// The compact text of event_props, written without building the object.
void append_props_text(std::string& out, const Event& event);

// The wire form {"name": ..., "props": ...}; a case without content is its name alone.
Json event_wire_json(const Event& event);

// {"name":"state_snapshot","props":{...}} with the properties in their table order: the text that the
// snapshot step compares with the last one and keeps in the queue.
std::string state_snapshot_text(const StateSnapshot& snapshot);

// False only for an app_active whose cohort is neither "older" nor a month text, an app_updated whose
// from_version is no version text, and an error_shown whose code belongs to another area.
bool check_event_props(const Event& event);

// Three runs of ASCII digits joined by ".", of 1 to 3, 1 to 3 and 1 to 4 digits.
bool check_version_text(std::string_view text);

// The statistics language code of the page's locale text: "zh-CN" gives "zh", "pt-BR" gives "pt_br", "es",
// "ko", "ja", "de", "fr" and "it" give themselves, every other text gives "en".
std::string_view language_code(std::string_view locale);

// 0; 1 to 50; 51 to 500; 501 to 5000; 5001 and more.
CountBucket count_bucket(std::uint64_t count);

// How long a scan took: below 1 s, below 5 s, below 30 s, or longer.
ScanDuration scan_duration(double seconds);

// The page's display context, as it last reported it.
struct Context {
  // The locale text as the page reported it, for example pt-BR. language_code turns it into a
  // statistics code such as pt_br, apart from the Language value held beside it.
  std::string locale;
  Language language = Language::System;
  ViewMode view_mode = ViewMode::Grid;
  SortOrder sort = SortOrder::Newest;
  bool inspector = false;
  bool operator==(const Context&) const = default;
};

}  // namespace glimbra::analytics
