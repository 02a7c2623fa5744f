// Reading the JSON text of a call from the page or the test bridge, within bounds that keep a hostile text
// cheap: its size, the keys of its objects and its nesting.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace glimbra {

inline constexpr std::size_t kMaxCallBytes = 16u << 20;
inline constexpr std::size_t kMaxCallObjectKeys = 100'000;
inline constexpr std::size_t kMaxCallKeys = 1'000'000;
inline constexpr std::size_t kMaxCallDepth = 64;
inline constexpr std::string_view kCallTooLarge = "the arguments are larger than 16 MiB";

struct CallText {
  std::optional<Json> value;  // none when the text is not JSON or breaks a bound
  std::string broken_bound;   // what bound the text breaks, for call_bound_error; empty otherwise
};

// The value of a call's text, or why there is none. Repeated keys keep their last value.
CallText parse_call_text(std::string_view text);

// The command's argument error for a call whose text breaks a bound.
std::string call_bound_error(std::string_view command, std::string_view broken_bound);

// The text value of the top-level key `key` of an object's text, read only as far as that key; none when the
// text does not start as an object or the key comes later than a bound allows.
std::optional<std::string> top_level_text(std::string_view text, std::string_view key);

}  // namespace glimbra
