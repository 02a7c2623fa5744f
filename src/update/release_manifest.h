// The release manifest the update endpoint serves: version, notes, date and, for this platform, the download and its
// signature.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace glimbra {

struct ReleaseManifest {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;  // base64 of the .minisig file's text
};

// "linux-" followed by the processor architecture this program was built for, such as "linux-x86_64".
std::string this_platform_key();

// Reads {"version", "notes"?, "pub_date"?, "url", "signature"} or the same with "url" and "signature" under
// "platforms"."<platform_key>". Nothing when the text is not such a JSON object or a required field is missing.
std::optional<ReleaseManifest> parse_release_manifest(std::string_view text, std::string_view platform_key);

}  // namespace glimbra
