// The commands with which the page sets up and checks the Glimbra folder and stores the appearance.
// Each returns the reply the page sees; the dispatch reads the arguments and runs the file work on the
// blocking pool.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ipc/host.h"
#include "settings/folder_choice.h"
#include "settings/settings.h"

namespace glimbra {

// What the commands need from the rest of the program. The statistics hooks may be left empty.
struct SettingsCommandHooks {
  FolderProber probe;
  // record_milestone(folder_connected) after a folder chosen during set-up was saved.
  std::function<void(Milestone)> record_milestone;
  // The statistics event setting_changed for the appearance, after a new appearance was saved.
  std::function<void(Appearance)> record_appearance_changed;
};

// Checks `path` (and `screenshots`, when given) and stores them; the reply is the saved settings record.
CommandResult choose_glimbra_folder(const SettingsCommandHooks& hooks, const std::string& path, bool from_setup,
                                    const std::optional<std::string>& screenshots);

// Stores the appearance unless it is already stored; the reply is null.
CommandResult set_appearance(const SettingsCommandHooks& hooks, Appearance appearance);

// The folder "Glimbra" in the Downloads folder as a FolderInfo when it is an available folder, else null.
CommandResult detect_glimbra_folder(const SettingsCommandHooks& hooks);

// The Downloads folder's path text, or null when there is no such folder.
CommandResult downloads_folder();

// The names the user's file manager shows for the Desktop, Documents, Downloads and Pictures folders, as
// {"desktop", "documents", "downloads", "pictures"}, each null when there is no such folder.
CommandResult user_folder_names();

// The probe's status text of the path: "available", "missing", "notAFolder" or "unreadable".
CommandResult folder_status(const SettingsCommandHooks& hooks, const std::string& path);

// The display form of the path.
CommandResult friendly_path(const std::string& path);

}  // namespace glimbra
