/*
 * Answers the statistics consent questions from the settings alone; usage consent also needs
 * aggregate statistics to be allowed.
 */
#include "analytics/consent.h"

namespace glimbra::analytics {

bool aggregate_allowed(const StatisticsSettings& settings) { return settings.aggregate_allowed.value_or(true); }

bool usage_granted(const StatisticsSettings& settings) {
  // An install id that is present but empty counts as none.
  return aggregate_allowed(settings) && settings.usage_consent == UsageConsent::Granted &&
         settings.usage_consent_version == kUsageConsentVersion && settings.analytics_install_id &&
         !settings.analytics_install_id->empty();
}

}  // namespace glimbra::analytics
