#include "update/release_manifest.h"

#include "base/json.h"

namespace glimbra {
namespace {

// A manifest has no reason to nest deep.
constexpr int kMaxNesting = 16;

std::optional<std::string> text_field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Absent and null both mean "none"; any other non-text value makes the manifest unreadable.
bool optional_text_field(const Json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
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
  if (!json_nesting_within(text, kMaxNesting)) return std::nullopt;
  Json root = Json::parse(text.begin(), text.end(), nullptr, false);
  if (!root.is_object()) return std::nullopt;

  ReleaseManifest manifest;
  auto version = text_field(root, "version");
  if (!version) return std::nullopt;
  manifest.version = std::move(*version);
  if (!optional_text_field(root, "notes", manifest.notes) ||
      !optional_text_field(root, "pub_date", manifest.pub_date)) {
    return std::nullopt;
  }

  const Json* download = &root;
  if (auto platforms = root.find("platforms"); platforms != root.end()) {
    if (!platforms->is_object()) return std::nullopt;
    auto entry = platforms->find(std::string(platform_key));
    if (entry == platforms->end() || !entry->is_object()) return std::nullopt;
    download = &*entry;
  }
  auto url = text_field(*download, "url");
  auto signature = text_field(*download, "signature");
  if (!url || url->empty() || !signature || signature->empty()) return std::nullopt;
  manifest.url = std::move(*url);
  manifest.signature = std::move(*signature);
  return manifest;
}

}  // namespace glimbra
