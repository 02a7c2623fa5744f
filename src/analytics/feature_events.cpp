/*
 * Builds wire-form statistics events as Json and hands them to a recorder callback, skipping the
 * call when the count is 0 or no recorder is set. The via checks accept only texts that exactly
 * name a Method or MembershipMethod member.
 */
#include "analytics/feature_events.h"

#include "analytics/events.h"

namespace glimbra {

Json statistics_event(const char* name, Json props) {
  Json event = Json::object();
  event["name"] = name;
  // A null props, the default, leaves the key out, so an event with nothing to carry is its name
  // alone.
  if (!props.is_null()) event["props"] = std::move(props);
  return event;
}

Json error_shown_event(const char* area, const char* code) {
  return statistics_event("error_shown", {{"area", area}, {"code", code}});
}

void record_statistics(const StatisticsRecorder& recorder, const Json& event, std::uint32_t count) {
  if (count > 0 && recorder) recorder(event, count);
}

std::optional<std::string> parse_analytics_method(const std::optional<std::string>& via) {
  if (!via || !analytics::value_from_name<analytics::Method>(*via)) return std::nullopt;
  return *via;
}

void track_collection_membership(const StatisticsRecorder& recorder, const char* action,
                                 const std::optional<std::string>& via, std::uint32_t count) {
  if (!via || !analytics::value_from_name<analytics::MembershipMethod>(*via)) return;
  record_statistics(recorder, statistics_event("collection_membership_changed", {{"action", action}, {"via", *via}}),
                    count);
}

}  // namespace glimbra
