// The page's one translation state: the language choice, the resolved language, the merged catalog tables and
// the lookups. It lives outside any component so that plain functions can translate too.
import { readLocalValue, writeLocalValue } from "../localValues";
import { fillPlaceholders, isPluralEntry, type Entry, type Table } from "./catalog";
import { FAMILIES } from "./catalogs";
import {
  LANGUAGE_CODES,
  LANGUAGE_KEY,
  browserLanguages,
  languageFromTag,
  normalizeChoice,
  resolveChoice,
  type LanguageChoice,
  type LanguageCode,
} from "./languages";

type Params = Readonly<Record<string, unknown>>;

function mergeFamilies(): Record<LanguageCode, Table> {
  const tables = {} as Record<LanguageCode, Table>;
  for (const language of LANGUAGE_CODES) {
    tables[language] = Object.assign({}, ...FAMILIES.map((family) => family.catalog[language]));
  }
  return tables;
}

const tables = mergeFamilies();
const pluralRules = new Map<LanguageCode, Intl.PluralRules>();
const listeners = new Set<() => void>();
let choice: LanguageChoice = "system";
let locale: LanguageCode = "en";

function applyLocale(next: LanguageCode): void {
  locale = next;
  if (typeof document !== "undefined") document.documentElement.lang = next;
}

/** Reads the stored choice and resolves it; the page calls it once before its first render. */
export function startLanguage(): void {
  choice = normalizeChoice(readLocalValue(LANGUAGE_KEY));
  applyLocale(resolveChoice(choice));
}

export function getChoice(): LanguageChoice {
  return choice;
}

export function getLocale(): LanguageCode {
  return locale;
}

/** Stores and applies a choice, then tells every listener, whether or not the language changed. */
export function setChoice(next: LanguageChoice): void {
  choice = next;
  writeLocalValue(LANGUAGE_KEY, next);
  const resolved = resolveChoice(next);
  if (resolved !== locale) applyLocale(resolved);
  for (const listener of [...listeners]) listener();
}

export function subscribeLanguage(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** The English table: the back end's sentences are matched against it. */
export function englishTable(): Table {
  return tables.en;
}

/** A language's own table, as the consistency checks read it. */
export function languageTable(language: LanguageCode): Table {
  return tables[language];
}

function lookup(key: string): Entry | undefined {
  const own = tables[locale];
  if (Object.prototype.hasOwnProperty.call(own, key)) return own[key];
  return Object.prototype.hasOwnProperty.call(tables.en, key) ? tables.en[key] : undefined;
}

/** The key's text in the current language with its placeholders filled; empty for a plural or unknown key. */
export function t(key: string, params?: Params): string {
  const entry = lookup(key);
  return typeof entry === "string" ? fillPlaceholders(entry, params) : "";
}

function pluralRulesFor(language: LanguageCode): Intl.PluralRules {
  let rules = pluralRules.get(language);
  if (!rules) {
    rules = new Intl.PluralRules(language);
    pluralRules.set(language, rules);
  }
  return rules;
}

/** The plural entry's form for the count, filled with the parameters and the count as the language writes it. */
export function tn(key: string, count: number, params?: Params): string {
  const entry = lookup(key);
  if (entry === undefined) return "";
  if (!isPluralEntry(entry)) return fillPlaceholders(entry, { ...params, count: formatNumber(count) });
  const category = pluralRulesFor(locale).select(count);
  let form: string | undefined;
  if (count === 0 && entry.zero !== undefined) form = entry.zero;
  else if (category === "zero" || category === "one") form = entry[category];
  return fillPlaceholders(form ?? entry.other, { ...params, count: formatNumber(count) });
}

/** The first browser language tag, as given, whose language is the current one; else the language's code. */
export function formattingLocale(): string {
  return browserLanguages().find((tag) => languageFromTag(tag) === locale) ?? locale;
}

const numberFormats = new Map<string, Intl.NumberFormat>();

/** The number in the formatting locale; only a maximum of fraction digits may be asked for. */
export function formatNumber(value: number, options: { maximumFractionDigits?: number } = {}): string {
  const tag = formattingLocale();
  const cacheKey = `${tag}|${options.maximumFractionDigits ?? ""}`;
  let format = numberFormats.get(cacheKey);
  if (!format) {
    format = new Intl.NumberFormat(tag, options);
    numberFormats.set(cacheKey, format);
  }
  return format.format(value);
}

startLanguage();
