// The program's settings record (settings.json): the folders and the volumes they lay on, onboarding progress,
// appearance and the usage-statistics keys, with the names of its enumerations.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_volume.h"

namespace glimbra {

enum class Appearance { Dark, Light, System };
enum class UsageConsent { Granted, Declined };
enum class Milestone { OnboardingCompleted, FolderConnected, FirstIndexCompleted, FirstMeaningfulUse };

// The names of the enumerations' members, in member order; the statistics events use the same names.
inline constexpr std::array<std::string_view, 3> kAppearanceNames = {"dark", "light", "system"};
inline constexpr std::array<std::string_view, 4> kMilestoneNames = {"onboarding_completed", "folder_connected",
                                                                    "first_index_completed", "first_meaningful_use"};

// The usage-statistics keys; their upkeep belongs to the statistics code.
struct StatisticsSettings {
  bool stats_notice_seen = false;
  std::optional<bool> aggregate_allowed;
  std::optional<UsageConsent> usage_consent;
  std::optional<std::uint32_t> usage_consent_version;
  std::optional<std::string> usage_decided_at;  // YYYY-MM-DD
  std::optional<std::string> analytics_install_id;
  std::vector<std::string> analytics_forget_pending;
  std::optional<std::string> first_use_month;  // YYYY-MM
  std::optional<std::string> analytics_first_use_day;
  std::optional<std::string> last_active_day;
  std::vector<Milestone> analytics_milestones;
  std::optional<std::string> analytics_last_version;
  std::optional<std::string> analytics_updated_from;

  bool operator==(const StatisticsSettings&) const = default;
};

// Defaults are the record of a first start.
struct Settings {
  std::optional<std::string> glimbra_folder;
  std::optional<bool> product_onboarding_seen;
  bool folder_setup_completed = false;
  std::optional<std::string> screenshots_folder;
  bool screenshots_disconnected = false;
  std::optional<Appearance> appearance;
  StatisticsSettings statistics;
  // The volume each chosen folder lay on when a scan last read it, so that a start while that volume is unmounted
  // takes the empty folder left behind for what it is. A folder chosen anew starts without (set_glimbra_folder,
  // set_screenshots_folder).
  std::optional<platform::FolderVolume> glimbra_folder_volume;
  std::optional<platform::FolderVolume> screenshots_folder_volume;

  bool operator==(const Settings&) const = default;
};

// Each sets the folder (none forgets it) and forgets the volume remembered for the folder set before.
void set_glimbra_folder(Settings& settings, std::optional<std::string> folder);
void set_screenshots_folder(Settings& settings, std::optional<std::string> folder);

// "dark", "light", "system"; reading accepts exactly these names, case included.
std::string_view appearance_name(Appearance appearance);
std::optional<Appearance> appearance_from_name(std::string_view name);

// "granted", "declined".
std::string_view usage_consent_name(UsageConsent consent);
std::optional<UsageConsent> usage_consent_from_name(std::string_view name);

// "onboarding_completed", "folder_connected", "first_index_completed", "first_meaningful_use".
std::string_view milestone_name(Milestone milestone);
std::optional<Milestone> milestone_identifier(std::string_view name);

}  // namespace glimbra
