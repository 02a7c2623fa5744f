// The user's folders that the program knows by role: the home folder, Desktop, Documents, Downloads, Pictures and
// Screenshots.
#pragma once

#include <filesystem>
#include <optional>

namespace glimbra::platform {

enum class KnownFolder { Profile, Desktop, Documents, Downloads, Pictures, Screenshots };

// The user's home folder: $HOME when it is an absolute path, else the password database's entry.
std::optional<std::filesystem::path> home_folder();

// The folder's path without checking that it exists. Desktop, Documents, Downloads and Pictures come from the XDG
// user folders ($XDG_CONFIG_HOME/user-dirs.dirs), defaulting to ~/Desktop, ~/Documents, ~/Downloads and
// ~/Pictures; Screenshots is <Pictures>/Screenshots. None when no home folder is known or the path would be empty.
std::optional<std::filesystem::path> known_folder_path(KnownFolder folder);

// As known_folder_path, but none unless the path names an existing folder.
std::optional<std::filesystem::path> existing_known_folder(KnownFolder folder);

// The name the user's file manager shows for the folder, which the desktop gave it in the language it was set up
// in ("Scaricati", "Bilder"): the last part of its path. None when it does not exist, or is the home folder
// itself, as XDG has it for a folder the user does without.
std::optional<std::string> known_folder_name(KnownFolder folder);

// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME when absolute, else their defaults under the home folder.
std::optional<std::filesystem::path> user_config_folder();
std::optional<std::filesystem::path> user_data_folder();
std::optional<std::filesystem::path> user_cache_folder();

}  // namespace glimbra::platform
