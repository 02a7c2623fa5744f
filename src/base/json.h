// The JSON value type of the whole back end: insertion-ordered, so written files and replies keep their key order.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace glimbra {

using Json = nlohmann::ordered_json;

// The value types that nlohmann's SAX parser hands to the handlers of our readers, which derive from it.
struct JsonSaxTypes {
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;
};

struct JsonLimits {
  // Arrays and objects may nest this deep, the outermost counting as 1.
  std::size_t max_depth = 127;
  // Objects at this depth or shallower refuse a repeated key; deeper ones keep its last value.
  std::size_t refuse_duplicates_to_depth = static_cast<std::size_t>(-1);
  // When set, decides in place of refuse_duplicates_to_depth what a key met a second time in one object does:
  // refuses the text (true) or keeps the key's last value (false). `path` holds the keys under which the object
  // and the objects around it stand, outermost first (an element of an array adds none).
  bool (*repeated_key)(std::span<const std::string_view> path, std::string_view key) = nullptr;
  // One object may hold this many keys, and all objects together `max_keys`.
  std::size_t max_object_keys = static_cast<std::size_t>(-1);
  std::size_t max_keys = static_cast<std::size_t>(-1);
};

// The value read as a T by nlohmann's typed reading, or none when it holds another type. For texts, true or
// false, and lists and maps of them: numbers convert between their kinds silently, so their readers check the
// kind themselves.
template <class T>
std::optional<T> json_as(const Json& value) {
  static_assert(!std::is_arithmetic_v<T> || std::is_same_v<T, bool>, "numbers convert silently; check their kind");
  try {
    return value.get<T>();
  } catch (const Json::type_error&) {
    return std::nullopt;
  }
}

// Whether the text holds a NUL byte. nlohmann's reader takes one for the end of the text, so "{}\0junk" would read
// as "{}"; JSON never holds a NUL byte (a string escapes it), so every reader that runs nlohmann's parser refuses
// such a text first.
bool holds_nul_byte(std::string_view text);

// Why parse_json_bounded gave nothing.
enum class JsonRefusal { malformed, too_deep, too_many_keys, repeated_key };

// The one JSON value that the text holds, or none (with the reason in `refusal`, when given) when the text
// is not UTF-8 JSON throughout (a NUL byte included, which nlohmann would take for the end of the text), holds
// anything but white space after the value, or breaks a limit. `repeated_kept`, when given, is set when a key
// met twice kept its last value, so its earlier one is lost. Each key is placed in constant time, so objects with
// many keys cost no more than arrays.
std::optional<Json> parse_json_bounded(std::string_view text, const JsonLimits& limits, JsonRefusal* refusal = nullptr,
                                       bool* repeated_kept = nullptr);

}  // namespace glimbra
