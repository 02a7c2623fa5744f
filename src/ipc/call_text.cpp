#include "ipc/call_text.h"

#include <vector>

namespace glimbra {

namespace {

enum class Bound { none, too_deep, too_many_keys };

// A byte scan ahead of the parse, so a text that breaks a bound is refused before anything is built: in
// JSON every colon outside a string ends exactly one key.
Bound scan_bounds(std::string_view text) {
  std::vector<std::size_t> keys_per_level;
  std::size_t keys = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (keys_per_level.size() == kMaxCallDepth) return Bound::too_deep;
      keys_per_level.push_back(0);
    } else if (c == '}' || c == ']') {
      if (!keys_per_level.empty()) keys_per_level.pop_back();
    } else if (c == ':' && !keys_per_level.empty()) {
      if (++keys_per_level.back() > kMaxCallObjectKeys || ++keys > kMaxCallKeys) return Bound::too_many_keys;
    }
  }
  return Bound::none;
}

std::string broken_bound_text(Bound bound) {
  if (bound == Bound::too_deep) {
    return "the arguments nest more than " + std::to_string(kMaxCallDepth) + " levels deep";
  }
  return "the arguments hold more than " + std::to_string(kMaxCallObjectKeys) + " keys in one object or " +
         std::to_string(kMaxCallKeys) + " in all";
}

// Follows SAX events only as far as the wanted top-level key's value; builds nothing.
class TopLevelText {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit TopLevelText(std::string_view key) : key_(key) {}

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(number_integer_t) { return scalar(); }
  bool number_unsigned(number_unsigned_t) { return scalar(); }
  bool number_float(number_float_t, const string_t&) { return scalar(); }
  bool string(string_t& value) {
    if (wanted_next_ && depth_ == 1) found_ = std::move(value);
    return scalar();
  }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(); }
  bool start_array(std::size_t) { return depth_ > 0 && open(); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    if (depth_ == 1 && ++keys_ > kMaxCallObjectKeys) return false;
    wanted_next_ = depth_ == 1 && name == key_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

  std::optional<std::string> found() && { return std::move(found_); }

 private:
  // After the wanted key's value the parse stops: nothing later can change the answer.
  bool scalar() { return !(wanted_next_ && depth_ == 1); }
  bool open() {
    if (wanted_next_ && depth_ == 1) return false;
    return ++depth_ <= kMaxCallDepth;
  }
  bool close() {
    --depth_;
    return true;
  }

  std::string_view key_;
  std::size_t depth_ = 0;
  std::size_t keys_ = 0;
  bool wanted_next_ = false;
  std::optional<std::string> found_;
};

}  // namespace

CallText parse_call_text(std::string_view text) {
  if (text.size() > kMaxCallBytes) return {std::nullopt, std::string(kCallTooLarge)};
  if (const Bound bound = scan_bounds(text); bound != Bound::none) return {std::nullopt, broken_bound_text(bound)};
  // The parse keeps the same bounds, in case the scan let a text through that the parser reads otherwise.
  constexpr JsonLimits kLimits{.max_depth = kMaxCallDepth,
                               .refuse_duplicates_to_depth = 0,
                               .max_object_keys = kMaxCallObjectKeys,
                               .max_keys = kMaxCallKeys};
  JsonRefusal refusal = JsonRefusal::malformed;
  std::optional<Json> value = parse_json_bounded(text, kLimits, &refusal);
  if (value) return {std::move(value), {}};
  switch (refusal) {
    case JsonRefusal::too_deep:
      return {std::nullopt, broken_bound_text(Bound::too_deep)};
    case JsonRefusal::too_many_keys:
      return {std::nullopt, broken_bound_text(Bound::too_many_keys)};
    default:
      return {std::nullopt, {}};
  }
}

std::string call_bound_error(std::string_view command, std::string_view broken_bound) {
  std::string text = "invalid args for command `";
  text += command;
  text += "`: ";
  text += broken_bound;
  return text;
}

std::optional<std::string> top_level_text(std::string_view text, std::string_view key) {
  TopLevelText reader(key);
  Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, /*strict=*/false,
                  /*ignore_comments=*/false);
  return std::move(reader).found();
}

}  // namespace glimbra
