#include "analytics/event_reader.h"

#include <array>
#include <utility>

#include "analytics/record_reading.h"

namespace glimbra::analytics {

namespace {

constexpr std::array<std::string_view, 2> kWireKeys = {"name", "props"};

Read<Event> failed(std::string error) { return {std::nullopt, std::move(error)}; }

template <std::size_t I>
Read<Event> read_case(const Json& props) {
  using Case = std::variant_alternative_t<I, Event>;
  Case payload{};
  std::optional<std::string> error;
  if constexpr (kCaseWithoutContent<Case>) {
    if (!props.is_null()) error = wrong_type_error(props, "null");
  } else if constexpr (std::is_same_v<Case, SettingChanged>) {
    error = read_tagged<SettingKey>(props, "key", payload.setting);
  } else if constexpr (std::is_same_v<Case, ViewChanged>) {
    error = read_tagged<ViewControlKind>(props, "control", payload.control);
  } else {
    error = read_record(props, payload);
  }
  if (error) return failed(std::move(*error));
  return {Event(std::in_place_index<I>, std::move(payload)), {}};
}

using CaseReader = Read<Event> (*)(const Json&);

constexpr auto kCaseReaders = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<CaseReader, sizeof...(I)>{&read_case<I>...};
}
(std::make_index_sequence<std::variant_size_v<Event>>());

constexpr auto kCaseWithoutContentByIndex = []<std::size_t... I>(std::index_sequence<I...>) {
  return std::array<bool, sizeof...(I)>{kCaseWithoutContent<std::variant_alternative_t<I, Event>>...};
}
(std::make_index_sequence<std::variant_size_v<Event>>());

}  // namespace

Read<std::size_t> event_name_identifier(std::string_view name) {
  for (std::size_t i = 0; i < kEventNames.size(); ++i) {
    if (kEventNames[i] == name) return {i, {}};
  }
  return {std::nullopt, unknown_member_error(name, kEventNames)};
}

Read<Event> event_from_value(std::size_t index, const Json& props) {
  if (index >= kCaseReaders.size()) return failed("no event has the index " + std::to_string(index));
  return kCaseReaders[index](props);
}

Read<Event> read_event(const Json& value) {
  if (!value.is_object()) return failed(wrong_type_error(value, "an object"));
  for (const auto& [key, item] : value.items()) {
    if (key != kWireKeys[0] && key != kWireKeys[1]) return failed(unknown_field_error(key, kWireKeys));
  }
  const auto name = value.find("name");
  if (name == value.end()) return failed(missing_field_error("name"));
  if (!name->is_string()) return failed(wrong_type_error(*name, "a string"));
  Read<std::size_t> index = event_name_identifier(name->get_ref<const std::string&>());
  if (!index.value) return failed(std::move(index.error));
  const auto props = value.find("props");
  if (props != value.end()) return event_from_value(*index.value, *props);
  if (kCaseWithoutContentByIndex[*index.value]) return event_from_value(*index.value, Json(nullptr));
  return failed(missing_field_error("props"));
}

}  // namespace glimbra::analytics
