/*
 * Builds each of the program's folders by appending the bundle identifier to a user folder from
 * known_folders.h, then a subfolder name where one is needed; an unknown user folder passes
 * through as none at every step.
 */
#include "platform/app_folders.h"

#include "platform/known_folders.h"

namespace glimbra::platform {

namespace {

// None stays none; otherwise a base of /b yields /b/<kBundleIdentifier>.
std::optional<std::filesystem::path> below(const std::optional<std::filesystem::path>& base) {
  if (!base) return std::nullopt;
  return *base / kBundleIdentifier;
}

}  // namespace

std::optional<std::filesystem::path> app_config_folder() { return below(user_config_folder()); }
std::optional<std::filesystem::path> app_data_folder() { return below(user_data_folder()); }

std::optional<std::filesystem::path> thumbnails_folder() {
  auto cache = below(user_cache_folder());
  if (!cache) return std::nullopt;
  return *cache / "Thumbnails";
}

std::optional<std::filesystem::path> web_view_data_folder() {
  auto data = app_data_folder();
  if (!data) return std::nullopt;
  return *data / "webview";
}

std::optional<std::filesystem::path> web_view_cache_folder() {
  auto cache = below(user_cache_folder());
  if (!cache) return std::nullopt;
  return *cache / "webview";
}

}  // namespace glimbra::platform
