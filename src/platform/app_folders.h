// The program's own folders, each named by its bundle identifier: settings in the user's configuration
// folder, the stores in the data folder, the thumbnails in the cache folder.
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

}  // namespace glimbra::platform
