/*
 * Finds the web address a browser recorded for a download and reduces addresses to a host name.
 * read_download_source tries the Zone.Identifier text first, then the xdg origin and referrer
 * attributes. Each value is made valid UTF-8 and trimmed, and must then pass is_web_address.
 * source_host strips an address down to its host and refuses hosts with other characters.
 */
#include "embedded/download_source.h"

#include <glib.h>

#include "platform/xattrs.h"
#include "text/text_trim.h"
#include "text/unicode_case.h"
#include "text/utf8.h"
#include "text/web_address.h"

namespace glimbra::embedded {

namespace {

constexpr size_t kMaxStream = 64'000;

std::optional<std::string> web_address_or_none(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  if (!is_web_address(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<std::string> zone_identifier_value(std::string_view text, std::string_view key) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim_white_space(text.substr(start, end - start));
    // Only the first line with the key counts. If its value is not a web address, the result is
    // none and later lines are not tried.
    if (line.substr(0, key.size()) == key) return web_address_or_none(line.substr(key.size()));
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> download_source_from_zone_text(std::string_view bytes) {
  const std::string text = utf8::make_valid(bytes);
  if (auto host = zone_identifier_value(text, "HostUrl=")) return host;
  return zone_identifier_value(text, "ReferrerUrl=");
}

std::optional<std::string> read_download_source(int fd) {
  if (!platform::may_have_user_xattrs(fd)) return std::nullopt;
  const auto zone = platform::read_xattr(fd, "user.Zone.Identifier", kMaxStream);
  // When Zone.Identifier is present it alone decides, even when it gave no value or no address;
  // the xdg attributes are read only when it is absent.
  if (zone.present) return zone.value ? download_source_from_zone_text(*zone.value) : std::nullopt;
  const auto origin = platform::read_xattr(fd, "user.xdg.origin.url", kMaxStream);
  if (origin.value) {
    if (auto address = web_address_or_none(utf8::make_valid(*origin.value))) return address;
  }
  const auto referrer = platform::read_xattr(fd, "user.xdg.referrer.url", kMaxStream);
  if (referrer.value) return web_address_or_none(utf8::make_valid(*referrer.value));
  return std::nullopt;
}

std::optional<std::string> source_host(std::string_view address) {
  std::string_view text = trim_white_space(address);
  if (text.empty()) return std::nullopt;
  if (const size_t scheme = text.find("://"); scheme != std::string_view::npos) text = text.substr(scheme + 3);
  text = text.substr(0, text.find_first_of("/?\\#"));
  if (const size_t at = text.rfind('@'); at != std::string_view::npos) text = text.substr(at + 1);
  if (!text.empty() && text[0] == '[') {
    text = text.substr(1);
    text = text.substr(0, text.find(']'));
  } else {
    text = text.substr(0, text.find(':'));
  }
  std::string host = unicode::to_lower_words(text);
  while (!host.empty() && host.back() == '.') host.pop_back();
  if (host.empty()) return std::nullopt;
  if (host.size() > 4 && host.compare(0, 4, "www.") == 0) host.erase(0, 4);
  for (size_t pos = 0; pos < host.size();) {
    const char32_t c = utf8::decode_next(host, pos);
    if (c == '-' || c == '.' || c == ':' || c == '_') continue;
    if (!g_unichar_isalnum(static_cast<gunichar>(c))) return std::nullopt;
  }
  return host;
}

}  // namespace glimbra::embedded
