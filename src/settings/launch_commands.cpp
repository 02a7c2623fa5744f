/*
 * Serves the launch and onboarding commands from settings.json. Both onboarding commands use
 * change_settings, which reads, changes and writes the record under the settings lock.
 * launch_state instead retries an unreadable file up to kLaunchSettingsReads times and migrates an
 * old record on the first good read. It then probes the Glimbra folder only once set-up is
 * completed.
 */
#include "settings/launch_commands.h"

#include <filesystem>
#include <optional>
#include <string>

#include "platform/os_error.h"
#include "settings/settings_file.h"

namespace glimbra {

namespace {

namespace fs = std::filesystem;

// Reads, changes and writes the record under the settings lock; a read problem writes nothing.
CommandResult change_settings(const std::function<void(Settings&)>& change) {
  const auto path = settings_file_path();
  if (!path) return CommandResult::failure(kUnknownPathText);
  const auto lock = lock_settings_file();
  SettingsRead read = load_settings(*path);
  // `change` is not called when the read fails, so nothing is written.
  if (!read.settings) return CommandResult::failure(read.problem_text);
  change(*read.settings);
  if (const auto error = save_settings(*path, *read.settings))
    return CommandResult::failure(platform::os_error_text(error));
  return CommandResult::success(nullptr);
}

}  // namespace

CommandResult launch_state(const LaunchHooks& hooks) {
  const auto path = settings_file_path();
  if (!path) return CommandResult::failure(kUnknownPathText);

  Settings settings;
  bool seen = false;
  // With 5 reads and a 250 ms pause, a file that never reads fails after the fifth read, having
  // slept four times, about one second in all.
  for (int attempt = 1;; ++attempt) {
    // The lock covers one read and the migration's write; the pauses between reads are taken without it.
    std::unique_lock lock = lock_settings_file();
    SettingsRead read = load_settings(*path);
    if (read.settings) {
      settings = std::move(*read.settings);
      // `!` tests whether the optional holds a value, so only a flag never recorded migrates; a
      // recorded false is left alone.
      if (!settings.product_onboarding_seen && settings.glimbra_folder) {
        settings.product_onboarding_seen = true;
        settings.folder_setup_completed = true;
        // A failed write changes nothing in the reply; the migration runs again at the next launch.
        (void)save_settings(*path, settings);
        seen = true;
      } else {
        // An unset flag with no Glimbra folder reads as not seen.
        seen = settings.product_onboarding_seen.value_or(false);
      }
      break;
    }
    if (attempt == kLaunchSettingsReads) return CommandResult::failure(read.problem_text);
    lock.unlock();
    // With no sleep hook, the reads follow one another at once.
    if (hooks.sleep) hooks.sleep(kLaunchSettingsPause);
  }

  Json status = nullptr;
  // A folder chosen but with set-up not completed is not probed, and folderStatus stays null.
  if (settings.glimbra_folder && settings.folder_setup_completed) {
    status = std::string(probed_folder_name(probe_chosen_folder(hooks.probe, fs::path(*settings.glimbra_folder))));
  }
  return CommandResult::success(
      Json{{"settings", settings_to_json(settings)}, {"productOnboardingSeen", seen}, {"folderStatus", status}});
}

CommandResult complete_product_onboarding(const LaunchHooks& hooks) {
  CommandResult result = change_settings([](Settings& settings) { settings.product_onboarding_seen = true; });
  // The milestone is recorded only after the write succeeded.
  if (result.ok && hooks.record_milestone) hooks.record_milestone(Milestone::OnboardingCompleted);
  return result;
}

CommandResult reset_onboarding() {
  return change_settings([](Settings& settings) {
    set_glimbra_folder(settings, std::nullopt);
    settings.product_onboarding_seen = false;
    settings.folder_setup_completed = false;
  });
}

}  // namespace glimbra
