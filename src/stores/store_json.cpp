#include "stores/store_json.h"

namespace glimbra {

std::optional<Json> parse_store_json(std::string_view text, const StoreJsonLimits& limits, bool* repeated_kept) {
  // The reader of the file already dropped one byte-order mark; nlohmann would skip another.
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  return parse_json_bounded(text, limits, nullptr, repeated_kept);
}

std::string pretty_json_text(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

std::string compact_json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace glimbra
