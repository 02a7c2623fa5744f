// Opens files and web addresses with the user's default application and reveals items in the file manager.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace glimbra::platform {

// Opens a local file (or folder) with its default application. Returns the error text on failure.
std::optional<std::string> open_path(const std::filesystem::path& path);

// Opens a web address (http or https, in any letter case) with the default browser. Returns the error text on failure.
std::optional<std::string> open_url(const std::string& url);

// Shows the item selected in the file manager (org.freedesktop.FileManager1.ShowItems), or, where no file
// manager offers that, opens the folder that holds it. Returns the error text on failure.
std::optional<std::string> reveal_item(const std::filesystem::path& path);

}  // namespace glimbra::platform
