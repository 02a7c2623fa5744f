// Opens files and web addresses with the user's default application and reveals items in the file manager.
#pragma once

#include <filesystem>
#include <functional>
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

// Where reveal_item takes the startup id it hands the file manager (startup notification: it lets the file
// manager's window take the focus, as a launcher's click would); the host with a window sets one, callable from
// any thread. Without one, or when it has none to give, the file manager is told of none (an empty id).
void set_startup_id_source(std::function<std::string()> source);

}  // namespace glimbra::platform
