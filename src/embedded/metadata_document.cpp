/*
 * Turns the capture document's JSON text into an EmbeddedCapture. Invalid UTF-8, unparsable JSON,
 * a non-object, a wrong schema or a bad version reject the whole document. Every other field is
 * read on its own, and a field that is missing or malformed is simply left empty. The field
 * readers share member, which yields null for absent keys or non-objects, so each reader only
 * needs to check for null and for the JSON type.
 */
#include <limits>

#include "base/json.h"
#include "embedded/embedded_capture.h"
#include "text/text_trim.h"
#include "text/utf8.h"
#include "text/web_address.h"

namespace glimbra::embedded {

namespace {

using json = Json;

// The document is small and shallow; anything nested deeper is not one of ours.
constexpr JsonLimits kDocumentLimits{.max_depth = 32, .refuse_duplicates_to_depth = 0};

const json* member(const json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> text_field(const json& object, const char* key) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  // Surrounding Unicode white space is trimmed, and a value that is only white space counts as
  // absent.
  const std::string_view trimmed = trim_white_space(value->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// A JSON integer (no fraction or exponent) in [min, max].
template <typename T>
std::optional<T> integer_field(const json* value, T min, T max) {
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // Widening to 128 bits lets a uint64 above INT64_MAX compare correctly instead of wrapping. For
  // example, 18446744073709551615 is rejected for a uint32 field rather than becoming -1.
  const __int128 v = value->is_number_unsigned() ? static_cast<__int128>(value->get<uint64_t>())
                                                 : static_cast<__int128>(value->get<int64_t>());
  if (v < min || v > max) return std::nullopt;
  return static_cast<T>(v);
}

std::optional<uint32_t> count_field(const json* value) {
  // The range starts at 1, so 0, like any negative, is rejected for version, part, totalParts and
  // viewport sizes.
  return integer_field<uint32_t>(value, 1, std::numeric_limits<uint32_t>::max());
}

std::optional<int64_t> signed_field(const json* value) {
  // The full int64 range is accepted, so selection coordinates and sizes may be negative.
  return integer_field<int64_t>(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
}

std::optional<EmbeddedViewport> viewport_field(const json* value) {
  if (value == nullptr || !value->is_object()) return std::nullopt;
  const auto width = count_field(member(*value, "width"));
  const auto height = count_field(member(*value, "height"));
  // The viewport needs both sizes; preset and label are optional and do not reject it.
  if (!width || !height) return std::nullopt;
  return EmbeddedViewport{text_field(*value, "preset"), text_field(*value, "label"), *width, *height};
}

std::optional<EmbeddedSelection> selection_field(const json* value) {
  if (value == nullptr || !value->is_object()) return std::nullopt;
  const auto x = signed_field(member(*value, "x"));
  const auto y = signed_field(member(*value, "y"));
  const auto width = signed_field(member(*value, "width"));
  const auto height = signed_field(member(*value, "height"));
  // A selection missing any of its four numbers is dropped as a whole.
  if (!x || !y || !width || !height) return std::nullopt;
  return EmbeddedSelection{*x, *y, *width, *height};
}

}  // namespace

std::optional<EmbeddedCapture> parse_embedded_metadata(std::string_view bytes) {
  // The UTF-8 check runs before anything else, so the JSON parser and the trimming only see valid
  // text.
  if (!utf8::is_valid(bytes)) return std::nullopt;
  const std::string_view text = trim_white_space(bytes);
  const std::optional<json> parsed = parse_json_bounded(text, kDocumentLimits);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json& doc = *parsed;
  const json* schema = member(doc, "schema");
  // The schema is compared exactly, without trimming.
  if (schema == nullptr || !schema->is_string() ||
      schema->get_ref<const std::string&>() != "glimbra-capture-metadata") {
    return std::nullopt;
  }
  EmbeddedCapture capture;
  // A missing version keeps the default 1. A version that is present but not an integer from 1 up
  // rejects the document.
  if (const json* version = member(doc, "version")) {
    const auto v = count_field(version);
    if (!v) return std::nullopt;
    capture.version = *v;
  }
  // An unparsable timestamp leaves captured_at empty without rejecting the document.
  if (const auto at = text_field(doc, "capturedAt")) capture.captured_at = parse_timestamp_millis(*at);
  // The URL is kept only when is_web_address accepts it; otherwise page_url stays empty.
  if (auto url = text_field(doc, "pageUrl"); url && is_web_address(*url)) capture.page_url = std::move(url);
  capture.hostname = text_field(doc, "hostname");
  capture.viewport = viewport_field(member(doc, "viewport"));
  // A "capture" member that is not an object leaves all four of its fields empty.
  if (const json* c = member(doc, "capture"); c != nullptr && c->is_object()) {
    capture.capture_type = text_field(*c, "type");
    capture.part = count_field(member(*c, "part"));
    capture.total_parts = count_field(member(*c, "totalParts"));
    capture.selection = selection_field(member(*c, "selection"));
  }
  if (const json* e = member(doc, "extension"); e != nullptr && e->is_object()) {
    capture.extension_version = text_field(*e, "version");
  }
  return capture;
}

}  // namespace glimbra::embedded
