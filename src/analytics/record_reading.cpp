/*
 * Builds the error texts for an unknown variant, an unknown field and a missing field, and reads a
 * JSON boolean or string into `out`. A type mismatch returns an error text and leaves `out`
 * untouched.
 */
#include "analytics/record_reading.h"

namespace glimbra::analytics {

namespace {

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string expected_list(std::span<const std::string_view> names) {
  std::string text;
  if (names.size() > 2) text = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // With exactly two names the separator is " or " and there is no "one of " prefix, so {a, b}
    // gives "`a` or `b`", while {a, b, c} gives "one of `a`, `b`, `c`".
    if (i > 0) text += names.size() == 2 ? " or " : ", ";
    text += '`';
    text += names[i];
    text += '`';
  }
  return text;
}

}  // namespace

std::string unknown_member_error(std::string_view text, std::span<const std::string_view> members) {
  return "unknown variant `" + std::string(text) + "`, expected " + expected_list(members);
}

std::string unknown_field_error(std::string_view key, std::span<const std::string_view> fields) {
  return "unknown field `" + std::string(key) + "`, expected " + expected_list(fields);
}

std::string missing_field_error(std::string_view field) { return "missing field `" + std::string(field) + "`"; }

std::optional<std::string> read_value(const Json& value, bool& out) {
  if (!value.is_boolean()) return json_type_mismatch(value, "a boolean");
  out = value.get<bool>();
  return std::nullopt;
}

std::optional<std::string> read_value(const Json& value, std::string& out) {
  if (!value.is_string()) return json_type_mismatch(value, "a string");
  out = value.get<std::string>();
  return std::nullopt;
}

}  // namespace glimbra::analytics
