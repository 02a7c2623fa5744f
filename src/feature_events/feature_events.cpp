/*
 * Builds statistics events in their wire form and hands them to an optional recorder. Recording is
 * skipped when the count is 0 or no recorder is set. The "via" text of a command is accepted only
 * when it matches the allowed names exactly, case included.
 */
#include "feature_events/feature_events.h"

#include <algorithm>

namespace glimbra {

namespace {

template <std::size_t N>
bool names_one_of(const std::array<std::string_view, N>& names, const std::string& text) {
  return std::find(names.begin(), names.end(), text) != names.end();
}

}  // namespace

Json statistics_event(const char* name, Json props) {
  Json event = Json::object();
  event["name"] = name;
  // A null props, the default, leaves the key out entirely rather than writing null.
  if (!props.is_null()) event["props"] = std::move(props);
  return event;
}

Json error_shown_event(const char* area, const char* code) {
  return statistics_event("error_shown", {{"area", area}, {"code", code}});
}

void record_statistics(const StatisticsRecorder& recorder, const Json& event, std::uint32_t count) {
  // An empty std::function recorder is tolerated: nothing is recorded.
  if (count > 0 && recorder) recorder(event, count);
}

std::optional<std::string> parse_analytics_method(const std::optional<std::string>& via) {
  if (!via || !names_one_of(kMethodNames, *via)) return std::nullopt;
  // The accepted text is returned as given, since it already equals one of the wire names.
  return *via;
}

void track_collection_membership(const StatisticsRecorder& recorder, const char* action,
                                 const std::optional<std::string>& via, std::uint32_t count) {
  // "keyboard" and "duplicates" are valid methods elsewhere but are not membership methods, so
  // they record nothing here.
  if (!via || !names_one_of(kMembershipMethodNames, *via)) return;
  record_statistics(recorder, statistics_event("collection_membership_changed", {{"action", action}, {"via", *via}}),
                    count);
}

}  // namespace glimbra
