/*
 * Carries out the page's settings commands: choosing the Glimbra folder, storing the appearance,
 * and looking up the user's folders and their display forms. The two commands that change
 * settings.json work out its path on each call, take the settings lock, load, change and save the
 * record, and call their statistics hooks only once the save has succeeded. The folder lookups and
 * status replies only probe or name folders and never touch the settings file.
 */
#include "settings/settings_commands.h"

#include <filesystem>

#include "platform/folder_overlap.h"
#include "platform/friendly_path.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/path_text.h"
#include "settings/settings_file.h"

namespace glimbra {

namespace {

namespace fs = std::filesystem;

// The checks and the change of a folder choice, under the settings lock; the saved record or the failure.
CommandResult store_folder_choice(const SettingsCommandHooks& hooks, const fs::path& settings_path,
                                  const std::string& path, bool from_setup,
                                  const std::optional<std::string>& screenshots) {
  // The chosen folder is probed before the lock is taken, so a bad path fails without reading the
  // settings file at all.
  if (auto text = folder_check_text(probe_chosen_folder(hooks.probe, path))) return CommandResult::failure(*text);

  // Held until the function returns, so the load, the checks and the save form one
  // read-change-write that no other holder of the lock in this process can interleave with.
  const auto lock = lock_settings_file();
  SettingsRead read = load_settings(settings_path);
  // Only an unreadable file fails here; a missing or set-aside file comes back as the defaults.
  if (!read.settings) return CommandResult::failure(read.problem_text);
  Settings settings = std::move(*read.settings);

  // Only a stored screenshots folder that is still connected is compared with the new Glimbra
  // folder.
  if (settings.screenshots_folder && !settings.screenshots_disconnected &&
      platform::folders_overlap(*settings.screenshots_folder, path)) {
    return CommandResult::failure(kFoldersOverlapText);
  }
  // A screenshots folder given with the choice is validated against the new Glimbra path, then
  // stored and marked connected again.
  if (screenshots) {
    if (auto text = validate_folder_choice(hooks.probe, fs::path(path), *screenshots))
      return CommandResult::failure(*text);
    set_screenshots_folder(settings, *screenshots);
    settings.screenshots_disconnected = false;
  } else if (from_setup && !settings.screenshots_folder) {
    settings.screenshots_disconnected = true;
  }
  set_glimbra_folder(settings, path);
  // Set on every successful choice, also outside set-up.
  settings.folder_setup_completed = true;

  // A failed save changes only this in-memory copy; the file keeps its old contents.
  if (const auto error = save_settings(settings_path, settings))
    return CommandResult::failure(platform::os_error_text(error));
  return CommandResult::success(settings_to_json(settings));
}

}  // namespace

CommandResult choose_glimbra_folder(const SettingsCommandHooks& hooks, const std::string& path, bool from_setup,
                                    const std::optional<std::string>& screenshots) {
  const auto settings_path = settings_file_path();
  if (!settings_path) return CommandResult::failure(kUnknownPathText);
  CommandResult result = store_folder_choice(hooks, *settings_path, path, from_setup, screenshots);
  // The milestone is recorded only for a saved set-up choice, and only when the hook is set.
  if (result.ok && from_setup && hooks.record_milestone) hooks.record_milestone(Milestone::FolderConnected);
  return result;
}

CommandResult set_appearance(const SettingsCommandHooks& hooks, Appearance appearance) {
  const auto settings_path = settings_file_path();
  if (!settings_path) return CommandResult::failure(kUnknownPathText);
  {
    const auto lock = lock_settings_file();
    SettingsRead read = load_settings(*settings_path);
    if (!read.settings) return CommandResult::failure(read.problem_text);
    // An unchanged appearance writes nothing and does not call the hook.
    if (read.settings->appearance == appearance) return CommandResult::success(nullptr);
    read.settings->appearance = appearance;
    if (const auto error = save_settings(*settings_path, *read.settings))
      return CommandResult::failure(platform::os_error_text(error));
  }
  if (hooks.record_appearance_changed) hooks.record_appearance_changed(appearance);
  return CommandResult::success(nullptr);
}

CommandResult detect_glimbra_folder(const SettingsCommandHooks& hooks) {
  const auto downloads = platform::existing_known_folder(platform::KnownFolder::Downloads);
  if (!downloads) return CommandResult::success(nullptr);
  const fs::path candidate = *downloads / "Glimbra";
  // Missing, not a folder or unreadable all give null, the same as having no Downloads folder.
  if (probe_chosen_folder(hooks.probe, candidate) != ProbedFolder::Available) return CommandResult::success(nullptr);
  return CommandResult::success(serialize_folder_info(folder_info_of(candidate)));
}

CommandResult downloads_folder() {
  const auto downloads = platform::existing_known_folder(platform::KnownFolder::Downloads);
  if (!downloads) return CommandResult::success(nullptr);
  return CommandResult::success(platform::path_to_string_lossy(*downloads));
}

CommandResult user_folder_names() {
  const auto name = [](platform::KnownFolder folder) -> Json {
    auto known = platform::known_folder_name(folder);
    // A folder with no known name is null in the reply rather than left out.
    return known ? Json(*known) : Json(nullptr);
  };
  return CommandResult::success(Json{{"desktop", name(platform::KnownFolder::Desktop)},
                                     {"documents", name(platform::KnownFolder::Documents)},
                                     {"downloads", name(platform::KnownFolder::Downloads)},
                                     {"pictures", name(platform::KnownFolder::Pictures)}});
}

CommandResult folder_status(const SettingsCommandHooks& hooks, const std::string& path) {
  return CommandResult::success(probed_folder_name(probe_chosen_folder(hooks.probe, path)));
}

CommandResult friendly_path(const std::string& path) {
  return CommandResult::success(platform::friendly_path_text(path));
}

}  // namespace glimbra
