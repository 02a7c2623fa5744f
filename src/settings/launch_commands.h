// The page's first question, launch_state, and the onboarding commands complete_product_onboarding and
// reset_onboarding. Each reads and writes settings.json, so the dispatch runs them on the blocking pool.
#pragma once

#include <chrono>
#include <functional>

#include "ipc/host.h"
#include "settings/folder_choice.h"
#include "settings/settings.h"

namespace glimbra {

inline constexpr int kLaunchSettingsReads = 5;
inline constexpr std::chrono::milliseconds kLaunchSettingsPause{250};

struct LaunchHooks {
  FolderProber probe;
  // Waits between two reads of settings that could not be read.
  std::function<void(std::chrono::milliseconds)> sleep;
  // After onboarding was saved; may be left empty.
  std::function<void(Milestone)> record_milestone;
};

// {"settings", "productOnboardingSeen", "folderStatus"}. A record with a Glimbra folder that never recorded
// the welcome story is migrated to a finished set-up (written, a failed write ignored).
CommandResult launch_state(const LaunchHooks& hooks);

// Sets productOnboardingSeen; the reply is null.
CommandResult complete_product_onboarding(const LaunchHooks& hooks);

// Forgets the Glimbra folder (with the volume it lay on) and both onboarding flags, keeping everything else; the
// reply is null.
CommandResult reset_onboarding();

}  // namespace glimbra
