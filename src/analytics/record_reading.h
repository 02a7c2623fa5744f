// The strict reading of statistics records from JSON, shared by the event reader and the window context:
// exact names, no unknown key, no null, no default, and errors that name the problem and list what the
// place allows in its declared order.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "analytics/events.h"
#include "base/json.h"
#include "ipc/args.h"

namespace glimbra::analytics {

// "unknown variant `x`, expected one of `a`, `b`, `c`".
std::string unknown_member_error(std::string_view text, std::span<const std::string_view> members);
// "unknown field `x`, expected `a` or `b`".
std::string unknown_field_error(std::string_view key, std::span<const std::string_view> fields);
// "missing field `x`".
std::string missing_field_error(std::string_view field);

// Each reader returns the error, or none when `out` holds the value.
std::optional<std::string> read_value(const Json& value, bool& out);
std::optional<std::string> read_value(const Json& value, std::string& out);

template <ValueSetMember E>
std::optional<std::string> read_value(const Json& value, E& out) {
  if (!value.is_string()) return json_type_mismatch(value, "a string");
  const auto& text = value.get_ref<const std::string&>();
  const auto member = value_from_name<E>(text);
  if (!member) return unknown_member_error(text, ValueSet<E>::names);
  out = *member;
  return std::nullopt;
}

template <class Record>
constexpr auto field_names() {
  return std::apply(
      [](const auto&... fields) { return std::array<std::string_view, sizeof...(fields)>{fields.name...}; },
      Fields<Record>::list);
}

// A record with named fields: a JSON object holding exactly its fields, each once, in any order.
template <class Record>
std::optional<std::string> read_record(const Json& value, Record& out) {
  if (!value.is_object()) return json_type_mismatch(value, "an object");
  static constexpr auto names = field_names<Record>();
  std::array<bool, names.size()> present{};
  for (auto member = value.begin(); member != value.end(); ++member) {
    const std::string& key = member.key();
    const Json& item = member.value();
    std::size_t index = 0;
    while (index < names.size() && names[index] != key) ++index;
    if (index == names.size()) return unknown_field_error(key, names);
    std::optional<std::string> error;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((index == I ? void(error = read_value(item, out.*(std::get<I>(Fields<Record>::list).member))) : void()), ...);
    }
    (std::make_index_sequence<names.size()>());
    if (error) return error;
    present[index] = true;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!present[i]) return missing_field_error(names[i]);
  }
  return std::nullopt;
}

// A tagged value {tag: kind, "value": member of the kind's value set}, the kind being the index of the
// variant's alternative: unknown keys first, then the tag, then the value.
template <ValueSetMember Kind, class Variant>
std::optional<std::string> read_tagged(const Json& value, std::string_view tag, Variant& out) {
  if (!value.is_object()) return json_type_mismatch(value, "an object");
  const std::array<std::string_view, 2> keys = {tag, "value"};
  for (const auto& [key, item] : value.items()) {
    if (key != keys[0] && key != keys[1]) return unknown_field_error(key, keys);
  }
  const auto tag_value = value.find(std::string(tag));
  if (tag_value == value.end()) return missing_field_error(tag);
  Kind kind{};
  if (auto error = read_value(*tag_value, kind)) return error;
  const auto member = value.find("value");
  if (member == value.end()) return missing_field_error("value");
  std::optional<std::string> error;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((static_cast<std::size_t>(kind) == I ? void([&] {
       std::variant_alternative_t<I, Variant> read{};
       error = read_value(*member, read);
       if (!error) out.template emplace<I>(read);
     }())
                                          : void()),
     ...);
  }
  (std::make_index_sequence<std::variant_size_v<Variant>>());
  return error;
}

}  // namespace glimbra::analytics
