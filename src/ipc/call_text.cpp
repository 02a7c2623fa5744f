/*
 * Turns a call's JSON text into a value within fixed bounds, or picks one top-level string out of
 * it without building anything. parse_call_text refuses oversize text, lets json_shape_refusal
 * scan the shape, then builds with parse_json_bounded and maps a bound refusal to text for
 * call_bound_error. top_level_text drives the TopLevelText handler, which counts depth and outer
 * keys and stops once the wanted value has arrived.
 */
#include "ipc/call_text.h"

#include "base/json_shape.h"

namespace glimbra {

namespace {

constexpr JsonLimits kCallLimits{.max_depth = kMaxCallDepth,
                                 .refuse_duplicates_to_depth = 0,
                                 .max_object_keys = kMaxCallObjectKeys,
                                 .max_keys = kMaxCallKeys};

std::string broken_bound_text(JsonRefusal refusal) {
  if (refusal == JsonRefusal::too_deep) {
    return "the arguments nest more than " + std::to_string(kMaxCallDepth) + " levels deep";
  }
  return "the arguments hold more than " + std::to_string(kMaxCallObjectKeys) + " keys in one object or " +
         std::to_string(kMaxCallKeys) + " in all";
}

// Follows SAX events only as far as the wanted top-level key's value; builds nothing.
class TopLevelText final : public nlohmann::json_sax<Json> {
 public:
  explicit TopLevelText(std::string_view key) : key_(key) {}

  bool null() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool number_integer(number_integer_t) override { return scalar(); }
  bool number_unsigned(number_unsigned_t) override { return scalar(); }
  bool number_float(number_float_t, const string_t&) override { return scalar(); }
  // Only a string under the wanted key is kept, and any value under that key ends the parse, so
  // the first occurrence answers and a non-string gives none.
  bool string(string_t& value) override {
    if (wanted_next_ && depth_ == 1) found_ = std::move(value);
    return scalar();
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(); }
  // An array cannot open the text: at depth 0 it stops the parse, so an array text gives none.
  bool start_array(std::size_t) override { return depth_ > 0 && open(); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& name) override {
    // Only keys of the outer object count, so after 100,000 of them the parse stops before any
    // later key is seen.
    if (depth_ == 1 && ++keys_ > kMaxCallObjectKeys) return false;
    wanted_next_ = depth_ == 1 && name == key_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  std::optional<std::string> found() && { return std::move(found_); }

 private:
  // After the wanted key's value the parse stops: nothing later can change the answer.
  bool scalar() { return !(wanted_next_ && depth_ == 1); }
  bool open() {
    // An object or array as the wanted value ends the parse with nothing found.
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
  // A text that breaks a bound is refused before anything is built; the parse keeps the bounds as well.
  if (const auto refusal = json_shape_refusal(text, kCallLimits)) return {std::nullopt, broken_bound_text(*refusal)};
  JsonRefusal refusal = JsonRefusal::malformed;
  std::optional<Json> value = parse_json_bounded(text, kCallLimits, &refusal);
  if (value) return {std::move(value), {}};
  // Any other failure is plain malformed JSON and carries no bound text.
  if (refusal == JsonRefusal::too_deep || refusal == JsonRefusal::too_many_keys) {
    return {std::nullopt, broken_bound_text(refusal)};
  }
  return {std::nullopt, {}};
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
  // The parse's own result is ignored: found_ gives the answer whether the parse stopped early or
  // failed later.
  Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, /*strict=*/false,
                  /*ignore_comments=*/false);
  return std::move(reader).found();
}

}  // namespace glimbra
