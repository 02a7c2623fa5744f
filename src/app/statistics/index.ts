// Usage statistics as the page sees them: reporting and the consent store.
export {
  openPrivacyPage,
  reportViewChange,
  resultsBucket,
  snakeCaseValue,
  statisticsLanguage,
  trackEvent,
  useAnalyticsContext,
  useSearchReport,
  type StatisticsEvent,
  type WindowContext,
} from "./report";
export {
  changePrivacyPrefs,
  closePrivacyPrompt,
  markNoticeSeen,
  readPrefs,
  resetPrivacyPrefs,
  shouldAskUsage,
  shouldShowNotice,
  usePrivacyPrefs,
  type AnalyticsPrefs,
  type PrivacyPrefs,
  type UsageConsent,
} from "./privacyPrefs";
