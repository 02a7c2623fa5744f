/*
 * Parses the update endpoint's JSON release manifest and names this build's platform. Version,
 * notes and date come from the top level. The url and signature also come from the top level,
 * unless a platforms object exists; then only this platform's entry is read.
 */
#include "update/release_manifest.h"

#include "base/json.h"

namespace glimbra {
namespace {

// A manifest has no reason to nest deep; a repeated key keeps its last value.
constexpr JsonLimits kManifestLimits{.max_depth = 16, .refuse_duplicates_to_depth = 0};

std::optional<std::string> text_field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return json_as<std::string>(*it);
}

// Absent and null both mean "none"; any other non-text value makes the manifest unreadable.
bool optional_text_field(const Json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  // A present value that json_as cannot read as text leaves out empty and fails the whole parse.
  if (it == object.end() || it->is_null()) return true;
  out = json_as<std::string>(*it);
  return out.has_value();
}

}  // namespace

std::string this_platform_key() {
#if defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__i386__)
  return "linux-i686";
#elif defined(__arm__)
  return "linux-armv7";
#else
  return "linux-unknown";
#endif
}

std::optional<ReleaseManifest> parse_release_manifest(std::string_view text, std::string_view platform_key) {
  const std::optional<Json> parsed = parse_json_bounded(text, kManifestLimits);
  // A top-level array, string or number is refused.
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const Json& root = *parsed;

  ReleaseManifest manifest;
  auto version = text_field(root, "version");
  if (!version) return std::nullopt;
  manifest.version = std::move(*version);
  if (!optional_text_field(root, "notes", manifest.notes) ||
      !optional_text_field(root, "pub_date", manifest.pub_date)) {
    return std::nullopt;
  }

  const Json* download = &root;
  // Once platforms is present, the top-level url and signature are ignored. With platform_key
  // "linux-x86_64" and no such entry, the manifest is refused rather than falling back.
  if (auto platforms = root.find("platforms"); platforms != root.end()) {
    if (!platforms->is_object()) return std::nullopt;
    auto entry = platforms->find(std::string(platform_key));
    if (entry == platforms->end() || !entry->is_object()) return std::nullopt;
    download = &*entry;
  }
  auto url = text_field(*download, "url");
  auto signature = text_field(*download, "signature");
  // An empty string counts as missing.
  if (!url || url->empty() || !signature || signature->empty()) return std::nullopt;
  manifest.url = std::move(*url);
  manifest.signature = std::move(*signature);
  return manifest;
}

}  // namespace glimbra
