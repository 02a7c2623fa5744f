// The shape of the translation catalogs: families of keyed texts and plural entries, one table per language.
import { LANGUAGE_CODES, type LanguageCode } from "./languages";

/** Forms of a plural entry; `{count}` stands for the number. English-like languages give one and other. */
export interface PluralEntry {
  readonly zero?: string;
  readonly one?: string;
  readonly other: string;
}

/** A text with `{name}` placeholders, or a plural entry. */
export type Entry = string | PluralEntry;
export type Table<K extends string = string> = { readonly [key in K]: Entry };
export type OtherLanguage = Exclude<LanguageCode, "en">;

/** One group of keys in all nine languages; the other eight must carry exactly the English keys. */
export type Catalog<K extends string = string> = { readonly [language in LanguageCode]: Table<K> };

export function defineCatalog<K extends string>(
  en: Table<K>,
  others: { readonly [language in OtherLanguage]: Table<NoInfer<K>> },
): Catalog<K> {
  return { en, ...others };
}

/** Joins groups of keys into one catalog, language by language. */
export function mergeCatalogs(...groups: readonly Catalog[]): Catalog {
  const merged = {} as Record<LanguageCode, Table>;
  for (const language of LANGUAGE_CODES) {
    merged[language] = Object.assign({}, ...groups.map((group) => group[language]));
  }
  return merged;
}

export function isPluralEntry(entry: Entry | undefined): entry is PluralEntry {
  return typeof entry === "object" && entry !== null;
}

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

/** Fills every `{name}` whose name the parameters have; unknown placeholders stay as they are. */
export function fillPlaceholders(text: string, params?: Readonly<Record<string, unknown>>): string {
  if (!params) return text;
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

/** The placeholder names of a text, in order of appearance. */
export function placeholdersOf(text: string): string[] {
  return [...text.matchAll(PLACEHOLDER)].map((match) => match[1]);
}
