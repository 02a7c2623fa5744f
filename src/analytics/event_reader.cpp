/*
 * Turns a page-reported JSON event into a case of the Event variant. A compile-time table holds
 * one reader per variant alternative, in the same index order as kEventNames. read_event finds the
 * index by wire name and passes the props to that case's reader. The first fault met goes into the
 * caller's error string, and the result is none.
 */
#include "analytics/event_reader.h"

#include <array>
#include <utility>

#include "analytics/record_reading.h"

namespace glimbra::analytics {

namespace {

constexpr std::array<std::string_view, 2> kWireKeys = {"name", "props"};

template <std::size_t I>
std::optional<Event> read_case(const Json& props, std::string& failure) {
  using Case = std::variant_alternative_t<I, Event>;
  Case payload{};
  std::optional<std::string> error;
  // A case without content accepts only null props.
  if constexpr (kCaseWithoutContent<Case>) {
    if (!props.is_null()) error = json_type_mismatch(props, "null");
  } else if constexpr (std::is_same_v<Case, SettingChanged>) {
    // Setting and view-control props are read under the tag keys "key" and "control", the keys
    // events.cpp writes them with.
    error = read_tagged<SettingKey>(props, "key", payload.setting);
  } else if constexpr (std::is_same_v<Case, ViewChanged>) {
    error = read_tagged<ViewControlKind>(props, "control", payload.control);
  } else {
    error = read_record(props, payload);
  }
  if (error) {
    failure = std::move(*error);
    return std::nullopt;
  }
  return Event(std::in_place_index<I>, std::move(payload));
}

using CaseReader = std::optional<Event> (*)(const Json&, std::string&);

// One reader per alternative in variant order, so an index from event_name_identifier selects the
// matching case.
constexpr auto kCaseReaders = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<CaseReader, sizeof...(I)>{&read_case<I>...};
}
(std::make_index_sequence<std::variant_size_v<Event>>());

constexpr auto kCaseWithoutContentByIndex = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<bool, sizeof...(I)>{kCaseWithoutContent<std::variant_alternative_t<I, Event>>...};
}
(std::make_index_sequence<std::variant_size_v<Event>>());

}  // namespace

// A linear search over kEventNames; the position found is the variant index, the same one
// event_name uses to go the other way.
std::optional<std::size_t> event_name_identifier(std::string_view name, std::string& error) {
  for (std::size_t i = 0; i < kEventNames.size(); ++i) {
    if (kEventNames[i] == name) return i;
  }
  error = unknown_member_error(name, kEventNames);
  return std::nullopt;
}

std::optional<Event> event_from_value(std::size_t index, const Json& props, std::string& error) {
  // Rejects an index beyond the variant's cases before indexing the table.
  if (index >= kCaseReaders.size()) {
    error = "no event has the index " + std::to_string(index);
    return std::nullopt;
  }
  return kCaseReaders[index](props, error);
}

std::optional<Event> read_event(const Json& value, std::string& error) {
  const auto fail = [&](std::string text) {
    error = std::move(text);
    return std::nullopt;
  };
  if (!value.is_object()) return fail(json_type_mismatch(value, "an object"));
  // Any key other than "name" and "props" is rejected before the name is looked at.
  for (const auto& [key, item] : value.items()) {
    if (key != kWireKeys[0] && key != kWireKeys[1]) return fail(unknown_field_error(key, kWireKeys));
  }
  const auto name = value.find("name");
  if (name == value.end()) return fail(missing_field_error("name"));
  if (!name->is_string()) return fail(json_type_mismatch(*name, "a string"));
  const auto index = event_name_identifier(name->get_ref<const std::string&>(), error);
  if (!index) return std::nullopt;
  const auto props = value.find("props");
  if (props != value.end()) return event_from_value(*index, *props, error);
  // Absent props are read as null only for a case without content; every other case reports props
  // as missing.
  if (kCaseWithoutContentByIndex[*index]) return event_from_value(*index, Json(nullptr), error);
  return fail(missing_field_error("props"));
}

}  // namespace glimbra::analytics
