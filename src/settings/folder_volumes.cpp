/*
 * Reads and updates the volume fields of settings.json by matching a folder's text against the two
 * chosen folders. The read takes no lock, while the update reads, compares and writes the file
 * under the settings file lock.
 */
#include "settings/folder_volumes.h"

#include "settings/settings_file.h"

namespace glimbra {

namespace {

// The key of the folder's volume in the record, or null when the record names no such folder.
std::optional<platform::FolderVolume>* volume_of(Settings& settings, const std::string& folder) {
  // Exact text comparison; the Glimbra folder is checked first, so when both folders hold the same
  // text, its field is the one used.
  if (settings.glimbra_folder == folder) return &settings.glimbra_folder_volume;
  if (settings.screenshots_folder == folder) return &settings.screenshots_folder_volume;
  return nullptr;
}

}  // namespace

std::optional<platform::FolderVolume> remembered_folder_volume(const std::string& folder) {
  const auto path = settings_file_path();
  if (!path) return std::nullopt;
  SettingsRead read = load_settings(*path);
  if (!read.settings) return std::nullopt;
  const auto* volume = volume_of(*read.settings, folder);
  return volume ? *volume : std::nullopt;
}

void remember_folder_volume(const std::string& folder, const platform::FolderVolume& volume) {
  const auto path = settings_file_path();
  if (!path) return;
  const auto lock = lock_settings_file();
  SettingsRead read = load_settings(*path);
  // Unreadable settings write nothing, so a fresh record never replaces the file.
  if (!read.settings) return;
  auto* kept = volume_of(*read.settings, folder);
  // An unchanged volume skips the write, so a repeated pass does not rewrite the file.
  if (!kept || *kept == volume) return;
  *kept = volume;
  (void)save_settings(*path, *read.settings);
}

}  // namespace glimbra
