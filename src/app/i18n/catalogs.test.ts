import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { isPluralEntry, placeholdersOf, type Entry } from "./catalog";
import { FAMILIES } from "./catalogs";
import { LANGUAGES, LANGUAGE_CODES } from "./languages";
import { englishTable, languageTable } from "./runtime";

function textsOf(entry: Entry): [string, string][] {
  if (!isPluralEntry(entry)) return [["text", entry]];
  return Object.entries(entry).filter((pair): pair is [string, string] => pair[1] !== undefined);
}

function sortedPlaceholders(text: string): string[] {
  return placeholdersOf(text).sort();
}

const english = englishTable();

describe("the catalogs", () => {
  it("keep each family's keys under its own prefix", () => {
    for (const { prefix, catalog } of FAMILIES) {
      for (const language of LANGUAGE_CODES) {
        const stray = Object.keys(catalog[language]).filter((key) => !key.startsWith(prefix));
        expect(stray, `${language} in ${prefix}`).toEqual([]);
      }
    }
  });

  it.each(LANGUAGE_CODES)("%s has exactly the English keys", (language) => {
    expect(Object.keys(languageTable(language)).sort()).toEqual(Object.keys(english).sort());
  });

  it.each(LANGUAGES.map((language) => [language.code, language] as const))(
    "%s has the English placeholders and the plural forms its language takes",
    (_, language) => {
      const table = languageTable(language.code);
      for (const [key, englishEntry] of Object.entries(english)) {
        const entry = table[key];
        expect(isPluralEntry(entry), key).toBe(isPluralEntry(englishEntry));
        if (!isPluralEntry(entry) || !isPluralEntry(englishEntry)) {
          expect(sortedPlaceholders(entry as string), key).toEqual(sortedPlaceholders(englishEntry as string));
          continue;
        }
        expect(Object.keys(entry).sort(), key).toEqual([...language.pluralForms].sort());
        for (const [form, text] of textsOf(entry)) {
          const englishForm = textsOf(englishEntry).find(([name]) => name === form)?.[1] ?? englishEntry.other;
          expect(sortedPlaceholders(text), `${key}.${form}`).toEqual(sortedPlaceholders(englishForm));
        }
      }
    },
  );

  it.each(LANGUAGE_CODES)("%s uses typographic apostrophes and no empty texts", (language) => {
    for (const [key, entry] of Object.entries(languageTable(language))) {
      for (const [form, text] of textsOf(entry)) {
        expect(text, `${key}.${form}`).not.toContain("'");
        expect(text.trim(), `${key}.${form}`).not.toBe("");
      }
    }
  });

  it.each(LANGUAGE_CODES.filter((code) => code !== "en"))("%s is translated, not English copied across", (language) => {
    const table = languageTable(language);
    const keys = Object.keys(english);
    const copied = keys.filter((key) => JSON.stringify(table[key]) === JSON.stringify(english[key]));
    expect(copied.length / keys.length, copied.join(", ")).toBeLessThan(0.05);
  });
});

/** Every source file of the page but the catalogs and the tests. */
function pageSources(folder = join(import.meta.dirname, "..")): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === "catalogs" ? [] : pageSources(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

describe("the page's code", () => {
  it("names only keys the catalogs hold", () => {
    const prefixes = FAMILIES.map((family) => family.prefix.replace(".", "\\.")).join("|");
    const key = new RegExp(`"((?:${prefixes})[A-Za-z0-9_.]*[A-Za-z0-9_])"`, "g");
    const missing = pageSources().flatMap((file) =>
      [...readFileSync(file, "utf8").matchAll(key)].map((match) => match[1]).filter((name) => !(name in english)),
    );
    expect(missing).toEqual([]);
  });
});
