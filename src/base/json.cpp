#include "base/json.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_shape.h"

namespace glimbra {

namespace {

// Builds the value from nlohmann's SAX events, which lets it stop at the first break of a limit; the
// library's own DOM parser silently keeps the last of two equal keys and searches an insertion-ordered
// object for every key it adds.
class BoundedBuilder : public JsonSaxTypes {
 public:
  explicit BoundedBuilder(const JsonLimits& limits) : limits_(limits) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool value) { return put(Json(value)); }
  bool number_integer(number_integer_t value) { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) { return put(Json(value)); }
  bool string(string_t& value) { return put(Json(std::move(value))); }
  bool binary(binary_t&) { return refuse(JsonRefusal::malformed); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(string_t& name) {
    Level& level = levels_.back();
    if (++keys_ > limits_.max_keys || level.keys.size() >= limits_.max_object_keys) {
      return refuse(JsonRefusal::too_many_keys);
    }
    auto [slot, inserted] = level.keys.try_emplace(name, level.value->size());
    if (!inserted) {
      if (refuses_repeated(name)) return refuse(JsonRefusal::repeated_key);
      level.replace_index = slot->second;
      repeated_kept_ = true;
    }
    pending_key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return refuse(JsonRefusal::malformed);
  }

  JsonRefusal refusal() const { return refusal_; }
  bool repeated_kept() const { return repeated_kept_; }

  std::optional<Json> result() && {
    if (!complete_) return std::nullopt;
    return std::move(root_);
  }

 private:
  struct Level {
    Json* value;
    const std::string* key;                             // the key it stands under in its object, or null
    std::unordered_map<std::string, std::size_t> keys;  // key to its index, objects only
    std::optional<std::size_t> replace_index;           // set when the pending key repeats
  };

  bool refuse(JsonRefusal why) {
    refusal_ = why;
    return false;
  }

  bool refuses_repeated(const std::string& name) const {
    if (!limits_.repeated_key) return levels_.size() <= limits_.refuse_duplicates_to_depth;
    std::vector<std::string_view> path;
    for (const Level& level : levels_) {
      if (level.key != nullptr) path.emplace_back(*level.key);
    }
    return limits_.repeated_key(path, name);
  }

  // Places a value where the parse stands and returns where it now lives, with the key it stands under (null
  // outside an object).
  std::pair<Json*, const std::string*> place(Json&& value) {
    if (levels_.empty()) {
      root_ = std::move(value);
      return {&root_, nullptr};
    }
    Level& level = levels_.back();
    if (level.value->is_array()) {
      auto& array = level.value->get_ref<Json::array_t&>();
      array.push_back(std::move(value));
      return {&array.back(), nullptr};
    }
    auto& object = level.value->get_ref<Json::object_t&>();
    if (level.replace_index) {
      auto& slot = *(object.begin() + static_cast<std::ptrdiff_t>(*level.replace_index));
      level.replace_index.reset();
      slot.second = std::move(value);
      return {&slot.second, &slot.first};
    }
    // The key is known to be new, so the object's own linear search for it can be skipped.
    auto& slot = object.Container::emplace_back(std::move(pending_key_), std::move(value));
    return {&slot.second, &slot.first};
  }

  bool put(Json&& value) {
    place(std::move(value));
    if (levels_.empty()) complete_ = true;
    return true;
  }

  bool open(Json&& container) {
    if (levels_.size() + 1 > limits_.max_depth) return refuse(JsonRefusal::too_deep);
    // The container's slot, and its key, stay where they are while it is open: nothing is added beside it.
    const auto [placed, key] = place(std::move(container));
    levels_.push_back(Level{placed, key, {}, std::nullopt});
    return true;
  }

  bool close() {
    levels_.pop_back();
    if (levels_.empty()) complete_ = true;
    return true;
  }

  const JsonLimits& limits_;
  Json root_;
  std::vector<Level> levels_;
  string_t pending_key_;
  std::size_t keys_ = 0;
  JsonRefusal refusal_ = JsonRefusal::malformed;
  bool repeated_kept_ = false;
  bool complete_ = false;
};

}  // namespace

std::optional<JsonRefusal> json_shape_refusal(std::string_view text, const JsonLimits& limits) {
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
      if (keys_per_level.size() >= limits.max_depth) return JsonRefusal::too_deep;
      keys_per_level.push_back(0);
    } else if (c == '}' || c == ']') {
      if (!keys_per_level.empty()) keys_per_level.pop_back();
    } else if (c == ':' && !keys_per_level.empty()) {
      if (++keys_per_level.back() > limits.max_object_keys || ++keys > limits.max_keys) {
        return JsonRefusal::too_many_keys;
      }
    }
  }
  return std::nullopt;
}

bool holds_nul_byte(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::optional<Json> parse_json_bounded(std::string_view text, const JsonLimits& limits, JsonRefusal* refusal,
                                       bool* repeated_kept) {
  if (holds_nul_byte(text)) {
    if (refusal != nullptr) *refusal = JsonRefusal::malformed;
    return std::nullopt;
  }
  BoundedBuilder builder(limits);
  const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                                  /*strict=*/true, /*ignore_comments=*/false);
  if (refusal != nullptr) *refusal = builder.refusal();
  if (!ok) return std::nullopt;
  if (repeated_kept != nullptr && builder.repeated_kept()) *repeated_kept = true;
  return std::move(builder).result();
}

}  // namespace glimbra
