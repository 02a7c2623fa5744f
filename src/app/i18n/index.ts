// The page's translation layer: languages, catalogs, lookups, formatters, back-end messages and the live region.
export { LanguageRoot, useI18n, type I18n } from "./LanguageRoot";
export { LiveRegion } from "./LiveRegion";
export { announceLive, duplicatesAnnouncement, recycledAnnouncement, registerLiveRegion } from "./liveRegion";
export { formatBytes, formatDate, formatDateTime, formatRelative } from "./format";
export { isNativeSentence, nativeText } from "./nativeText";
export {
  formatNumber,
  formattingLocale,
  getChoice,
  getLocale,
  setChoice,
  startLanguage,
  subscribeLanguage,
  t,
  tn,
} from "./runtime";
export { LANGUAGES, languageFromTag, type Language, type LanguageChoice, type LanguageCode } from "./languages";
export { readLocalValue, subscribeLocalValues, writeLocalValue } from "../localValues";
