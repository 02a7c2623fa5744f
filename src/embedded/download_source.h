// The web address a browser recorded for a downloaded file, and the host name of a source address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glimbra::embedded {

// The value after `key` ("HostUrl=" or "ReferrerUrl=") on the first line that begins with it, when that value
// is a web address; none otherwise.
std::optional<std::string> zone_identifier_value(std::string_view text, std::string_view key);

// The address from a Zone.Identifier text: HostUrl, else ReferrerUrl.
std::optional<std::string> download_source_from_zone_text(std::string_view bytes);

// The download source of an open file, from its extended attributes: `user.Zone.Identifier` (the same text as
// the Windows stream) when present, else `user.xdg.origin.url` as HostUrl and `user.xdg.referrer.url` as
// ReferrerUrl, as browsers record them on Linux. Values longer than 64,000 bytes are ignored.
std::optional<std::string> read_download_source(int fd);

// The host of an address: lower-cased, without scheme, user, port, path or a leading "www."; none when it holds
// anything but letters, digits, "-", ".", ":" and "_".
std::optional<std::string> source_host(std::string_view address);

}  // namespace glimbra::embedded
