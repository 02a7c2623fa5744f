/*
 * Reads typed command arguments out of a JSON object and words their failures. The constructor
 * indexes the top-level keys by string_view into the referenced JSON. Each typed reader goes
 * through required or optional, checks the type and calls fail, which records a message naming the
 * key and the command. Since required and optional return null once an error is set, later reads
 * give empty values and the first error stays.
 */
#include "ipc/args.h"

#include <limits>

namespace glimbra {

namespace {

// Names a value the way type errors word it; a string is shown in JSON form, with invalid UTF-8
// replaced rather than thrown on.
std::string describe_value(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

}  // namespace

std::string json_type_mismatch(const Json& value, std::string_view expected) {
  std::string text = "invalid type: " + describe_value(value) + ", expected ";
  text += expected;
  return text;
}

CommandArgs::CommandArgs(std::string command, const Json& args) : command_(std::move(command)), args_(args) {
  // A non-object leaves the index empty, so every key reads as missing.
  if (!args_.is_object()) return;
  index_.reserve(args_.size());
  // The first of two equal keys wins, as the object's own search would find it.
  for (const auto& [key, value] : args_.get_ref<const Json::object_t&>()) index_.try_emplace(key, &value);
}

const Json* CommandArgs::find(std::string_view key) const {
  const auto found = index_.find(key);
  return found == index_.end() ? nullptr : found->second;
}

// Overwrites any earlier message; the readers reach it only while ok() holds.
void CommandArgs::fail(std::string_view key, std::string_view reason) {
  error_ = "invalid args `";
  error_ += key;
  error_ += "` for command `" + command_ + "`: ";
  error_ += reason;
}

const Json* CommandArgs::required(std::string_view key) {
  if (!ok()) return nullptr;
  if (const Json* value = find(key)) return value;
  // For a missing key `path` of command `open` the error reads "invalid args `path` for command
  // `open`: command open missing required key path".
  fail(key, "command " + command_ + " missing required key " + std::string(key));
  return nullptr;
}

const Json* CommandArgs::optional(std::string_view key) {
  if (!ok()) return nullptr;
  const Json* value = find(key);
  // A null value counts as absent, so optional readers give nothing for it and record no error.
  return value == nullptr || value->is_null() ? nullptr : value;
}

std::string CommandArgs::text(std::string_view key) {
  const Json* value = required(key);
  if (value == nullptr) return {};
  if (!value->is_string()) {
    fail(key, json_type_mismatch(*value, "a string"));
    return {};
  }
  return value->get<std::string>();
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) {
  const Json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_string()) {
    fail(key, json_type_mismatch(*value, "a string"));
    return std::nullopt;
  }
  return value->get<std::string>();
}

bool CommandArgs::boolean(std::string_view key) {
  const Json* value = required(key);
  if (value == nullptr) return false;
  if (!value->is_boolean()) {
    fail(key, json_type_mismatch(*value, "a boolean"));
    return false;
  }
  return value->get<bool>();
}

std::optional<bool> CommandArgs::optional_boolean(std::string_view key) {
  const Json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) {
    fail(key, json_type_mismatch(*value, "a boolean"));
    return std::nullopt;
  }
  return value->get<bool>();
}

std::vector<std::string> CommandArgs::texts(std::string_view key) {
  const Json* value = required(key);
  if (value == nullptr) return {};
  if (!value->is_array()) {
    fail(key, json_type_mismatch(*value, "a sequence"));
    return {};
  }
  std::vector<std::string> result;
  result.reserve(value->size());
  // One non-string element fails the whole key and drops the elements read so far.
  for (const Json& element : *value) {
    if (!element.is_string()) {
      fail(key, json_type_mismatch(element, "a string"));
      return {};
    }
    result.push_back(element.get<std::string>());
  }
  return result;
}

std::optional<std::uint32_t> CommandArgs::optional_number(std::string_view key) {
  const Json* value = optional(key);
  if (value == nullptr) return std::nullopt;
  constexpr auto kMax = std::numeric_limits<std::uint32_t>::max();
  // A JSON text gives non-negative integers as unsigned, but a value built in code may hold them as signed.
  if (value->is_number_unsigned() && value->get<std::uint64_t>() <= kMax) {
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  }
  // An unsigned value above the range is kept out of the signed reads, where it could wrap into
  // range.
  if (value->is_number_integer() && !value->is_number_unsigned() && value->get<std::int64_t>() >= 0 &&
      value->get<std::int64_t>() <= static_cast<std::int64_t>(kMax)) {
    return static_cast<std::uint32_t>(value->get<std::int64_t>());
  }
  // Out-of-range integers such as -1 or 4294967296 get a value error; floats, strings and the rest
  // get a type error, such as "invalid type: floating point `1.5`, expected u32".
  if (value->is_number_integer()) {
    fail(key, "invalid value: integer `" + value->dump() + "`, expected u32");
  } else {
    fail(key, json_type_mismatch(*value, "u32"));
  }
  return std::nullopt;
}

}  // namespace glimbra
