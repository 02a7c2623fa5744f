// The program's own folders, each named by its bundle identifier: settings in the user's configuration
// folder, the stores and the web view's storage in the data folder, the thumbnails and the web view's caches
// in the cache folder. None when the user's folders are unknown (no home folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace glimbra::platform {

inline constexpr std::string_view kBundleIdentifier = "com.glimapp.GlimbraPro";

// $XDG_CONFIG_HOME/com.glimapp.GlimbraPro: settings.json.
std::optional<std::filesystem::path> app_config_folder();

// $XDG_DATA_HOME/com.glimapp.GlimbraPro: library-metadata.json, collections.json, rules.json,
// hash-cache.json, analytics-queue.json.
std::optional<std::filesystem::path> app_data_folder();

// $XDG_CACHE_HOME/com.glimapp.GlimbraPro/Thumbnails.
std::optional<std::filesystem::path> thumbnails_folder();

// $XDG_DATA_HOME/com.glimapp.GlimbraPro/webview: the web view's persistent storage (the page's local storage).
std::optional<std::filesystem::path> web_view_data_folder();

// $XDG_CACHE_HOME/com.glimapp.GlimbraPro/webview: the web view's caches.
std::optional<std::filesystem::path> web_view_cache_folder();

}  // namespace glimbra::platform
