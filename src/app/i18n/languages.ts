// The nine interface languages, the user's choice among them and how browser language tags map onto them.

export const LANGUAGE_CODES = ["en", "es", "zh-CN", "ko", "ja", "de", "fr", "pt-BR", "it"] as const;
export type LanguageCode = (typeof LANGUAGE_CODES)[number];
export type LanguageChoice = "system" | LanguageCode;
export type PluralForm = "zero" | "one" | "other";

export interface Language {
  code: LanguageCode;
  /** The language's own name, never translated. */
  name: string;
  /** The forms its plural entries carry. */
  pluralForms: readonly PluralForm[];
  /** The value usage statistics report for it. */
  statisticsCode: string;
}

const ONE_OTHER: readonly PluralForm[] = ["one", "other"];
const OTHER: readonly PluralForm[] = ["other"];

/** In the order of the Settings page's language list. */
export const LANGUAGES: readonly Language[] = [
  { code: "en", name: "English", pluralForms: ONE_OTHER, statisticsCode: "en" },
  { code: "es", name: "Español", pluralForms: ONE_OTHER, statisticsCode: "es" },
  { code: "zh-CN", name: "简体中文", pluralForms: OTHER, statisticsCode: "zh" },
  { code: "ko", name: "한국어", pluralForms: OTHER, statisticsCode: "ko" },
  { code: "ja", name: "日本語", pluralForms: OTHER, statisticsCode: "ja" },
  { code: "de", name: "Deutsch", pluralForms: ONE_OTHER, statisticsCode: "de" },
  { code: "fr", name: "Français", pluralForms: ONE_OTHER, statisticsCode: "fr" },
  { code: "pt-BR", name: "Português (Brasil)", pluralForms: ONE_OTHER, statisticsCode: "pt_br" },
  { code: "it", name: "Italiano", pluralForms: ONE_OTHER, statisticsCode: "it" },
];

export const LANGUAGE_KEY = "uiLanguage";

export function isLanguageCode(value: unknown): value is LanguageCode {
  return typeof value === "string" && (LANGUAGE_CODES as readonly string[]).includes(value);
}

/** A stored value that is neither "system" nor a language code reads as "system". */
export function normalizeChoice(value: unknown): LanguageChoice {
  return isLanguageCode(value) ? value : "system";
}

/** The interface language a browser language tag stands for, or null when it stands for none of the nine. */
export function languageFromTag(tag: string | null | undefined): LanguageCode | null {
  const text = (tag ?? "").toLowerCase().replace("_", "-");
  if (text.startsWith("es")) return "es";
  if (text.startsWith("ko")) return "ko";
  if (text.startsWith("ja")) return "ja";
  if (text.startsWith("de")) return "de";
  if (text.startsWith("fr")) return "fr";
  if (text.startsWith("it")) return "it";
  if (text.startsWith("pt")) return text === "pt" || text.startsWith("pt-br") ? "pt-BR" : null;
  if (text.startsWith("zh")) {
    const traditional = ["hant", "-tw", "-hk", "-mo"].some((mark) => text.includes(mark));
    return traditional ? null : "zh-CN";
  }
  if (text.startsWith("en")) return "en";
  return null;
}

/** The web view's preferred languages, as it gives them. */
export function browserLanguages(): string[] {
  const list = typeof navigator === "undefined" ? undefined : navigator.languages;
  if (list && list.length > 0) return [...list];
  const single = typeof navigator === "undefined" ? undefined : navigator.language;
  return single ? [single] : [];
}

/** "system" becomes the first browser language that maps to one of the nine, else English. */
export function resolveChoice(choice: LanguageChoice, languages: readonly string[] = browserLanguages()): LanguageCode {
  if (choice !== "system") return choice;
  for (const tag of languages) {
    const language = languageFromTag(tag);
    if (language) return language;
  }
  return "en";
}
