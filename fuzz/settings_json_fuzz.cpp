// Feeds arbitrary bytes to the strict store reader, the settings reader and the text functions that see
// names from disk: none may crash, hang or give a record that does not survive its own round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings_file.h"
#include "stores/store_json.h"
#include "text/natural_order.h"
#include "text/unicode_case.h"
#include "text/utf8.h"
#include "text/web_address.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto json = glimbra::parse_store_json(text)) {
    const std::string pretty = glimbra::pretty_json_text(*json);
    if (!glimbra::parse_store_json(pretty)) std::abort();
  }
  if (const auto settings = glimbra::parse_settings(text)) {
    const auto again = glimbra::parse_settings(glimbra::pretty_json_text(glimbra::settings_to_json(*settings)));
    if (!again || !(*again == *settings)) std::abort();
  }
  if (!glimbra::utf8::is_valid(glimbra::unicode::to_lower_words(text))) std::abort();
  const std::size_t half = size / 2;
  const bool before = glimbra::natural_compare(text.substr(0, half), text.substr(half));
  const bool after = glimbra::natural_compare(text.substr(half), text.substr(0, half));
  if (before && after) std::abort();
  glimbra::is_web_address(text);
  return 0;
}
