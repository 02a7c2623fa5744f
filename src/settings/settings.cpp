/*
 * Maps the settings enumerations to and from their names by position in fixed name arrays. It also
 * gives the two folder setters, each of which drops the remembered volume along with the folder.
 */
#include "settings/settings.h"

#include <array>

namespace glimbra {

namespace {

// A linear search whose index is cast to Enum, so each array must list names in declaration order
// from zero; for example, "light" at index 1 gives Appearance::Light.
template <class Enum, std::size_t N>
std::optional<Enum> find_name(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<Enum>(i);
  }
  return std::nullopt;
}

// Follows the same order rule: index 0 is Granted and index 1 is Declined.
constexpr std::array<std::string_view, 2> kConsentNames = {"granted", "declined"};

}  // namespace

std::string_view appearance_name(Appearance appearance) {
  // at() throws std::out_of_range for a value past the array instead of reading beyond it.
  return kAppearanceNames.at(static_cast<std::size_t>(appearance));
}
std::optional<Appearance> appearance_from_name(std::string_view name) {
  return find_name<Appearance>(kAppearanceNames, name);
}

std::string_view usage_consent_name(UsageConsent consent) {
  return kConsentNames.at(static_cast<std::size_t>(consent));
}
std::optional<UsageConsent> usage_consent_from_name(std::string_view name) {
  return find_name<UsageConsent>(kConsentNames, name);
}

void set_glimbra_folder(Settings& settings, std::optional<std::string> folder) {
  settings.glimbra_folder = std::move(folder);
  // The volume is cleared even when the same folder is set again.
  settings.glimbra_folder_volume.reset();
}

void set_screenshots_folder(Settings& settings, std::optional<std::string> folder) {
  settings.screenshots_folder = std::move(folder);
  settings.screenshots_folder_volume.reset();
}

std::string_view milestone_name(Milestone milestone) { return kMilestoneNames.at(static_cast<std::size_t>(milestone)); }
std::optional<Milestone> milestone_identifier(std::string_view name) {
  return find_name<Milestone>(kMilestoneNames, name);
}

}  // namespace glimbra
