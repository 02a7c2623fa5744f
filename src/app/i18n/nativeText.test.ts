import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { isPluralEntry, placeholdersOf } from "./catalog";
import { LANGUAGE_CODES } from "./languages";
import { PATTERN_KEYS, nativeText } from "./nativeText";
import { englishTable, setChoice, t } from "./runtime";

const english = englishTable();
const text = (key: string) => english[key] as string;

beforeEach(() => setChoice("de"));
afterEach(() => setChoice("en"));

// Every sentence the back end answers with, with invented names and system errors in its variable parts, as the
// back end's tests write them (`make golden` writes the file anew).
const BACK_END_SENTENCES = JSON.parse(
  readFileSync(resolve(import.meta.dirname, "../../../tests/golden/reply-sentences.json"), "utf8"),
) as string[];

describe("nativeText", () => {
  it.each(LANGUAGE_CODES.filter((code) => code !== "en"))("shows every back-end sentence in %s", (language) => {
    setChoice(language);
    expect(BACK_END_SENTENCES.filter((sentence) => nativeText(sentence) === sentence)).toEqual([]);
  });

  it("gives back every back-end sentence unchanged in English", () => {
    setChoice("en");
    for (const sentence of BACK_END_SENTENCES) expect(nativeText(sentence)).toBe(sentence);
  });

  it.each([["Not a capture."], ["Error: Not a capture."], ["Error:   Not a capture."], [new Error("Not a capture.")]])(
    "takes %j with or without the page's Error prefix",
    (message) => {
      expect(nativeText(message)).toBe("Keine Aufnahme.");
    },
  );

  it("gives the empty text for nothing", () => {
    expect(nativeText(undefined)).toBe("");
    expect(nativeText(null)).toBe("");
  });

  it("translates the nested reason and takes the longer sentence first", () => {
    const sentence = "“a.png” could not be moved to “Trips”: it was not moved";
    expect(nativeText(sentence)).toBe(
      "„a.png“ konnte nicht nach „Trips“ verschoben werden: sie wurde nicht verschoben",
    );
    expect(nativeText("“a.png” could not be moved: it was not moved")).toBe(
      "„a.png“ konnte nicht verschoben werden: sie wurde nicht verschoben",
    );
  });

  it("follows nesting three levels below the sentence and inserts the rest as it stands", () => {
    const copy = (reason: string) => `it could not be copied to the other drive (${reason})`;
    const sentence = `Your rules could not be saved: Glimbra Pro could not remove the original (${copy(copy("it is open in another app"))}), so it was left where it was and nothing was moved`;
    const kopie = (grund: string) => `sie konnte nicht auf das andere Laufwerk kopiert werden (${grund})`;
    expect(nativeText(sentence)).toBe(
      `Ihre Regeln konnten nicht gespeichert werden: Glimbra Pro konnte das Original nicht entfernen (${kopie(kopie("it is open in another app"))}), daher blieb es, wo es war, und nichts wurde verschoben`,
    );
  });

  it("takes everything up to the last quote before a colon as the name", () => {
    setChoice("fr");
    expect(nativeText("“a”: “b”: gone")).toBe("«\u202Fa”: “b\u202F»\u00A0: gone");
  });

  it.each([
    ["the system reported an error: Input/output error", "das System hat einen Fehler gemeldet: Ein-/Ausgabefehler"],
    [
      "“a.png”: the system reported an error: Read-only file system",
      "„a.png“: das System hat einen Fehler gemeldet: Schreibgeschütztes Dateisystem",
    ],
    [
      "“a.png” could not be moved: it could not be copied to the other drive (No space left on device)",
      "„a.png“ konnte nicht verschoben werden: sie konnte nicht auf das andere Laufwerk kopiert werden (Kein Speicherplatz mehr auf dem Datenträger)",
    ],
    [
      "Your rules could not be saved: Unknown error 4242",
      "Ihre Regeln konnten nicht gespeichert werden: Unknown error 4242",
    ],
    ["1 capture no longer in the Glimbra folder", "1 Aufnahme nicht mehr im Glimbra-Ordner"],
    ["12 captures no longer in the Glimbra folder", "12 Aufnahmen nicht mehr im Glimbra-Ordner"],
    ["twelve captures no longer in the Glimbra folder", "twelve captures no longer in the Glimbra folder"],
  ])("reads %j as %j", (sentence, german) => {
    expect(nativeText(sentence)).toBe(german);
  });

  it("translates joined sentences piece by piece, and leaves them when no piece is known", () => {
    expect(nativeText("Not a capture.; Those captures can no longer be found.")).toBe(
      "Keine Aufnahme.; Diese Aufnahmen sind nicht mehr auffindbar.",
    );
    expect(nativeText("Not a capture.; disk on fire")).toBe("Keine Aufnahme.; disk on fire");
    expect(nativeText("disk on fire; sky falling")).toBe("disk on fire; sky falling");
  });

  it("tries the patterns before splitting a sentence at its semicolons", () => {
    const sentence = "Your rules could not be saved: disk on fire; sky falling";
    expect(nativeText(sentence)).toBe("Ihre Regeln konnten nicht gespeichert werden: disk on fire; sky falling");
  });

  it("builds the left-in-place texts from the language's own clause", () => {
    const sentence =
      "3 captures moved to the Trash. “Trips” also contains 2 files Glimbra doesn’t manage (a.txt, b.doc), so the folder was left in place.";
    expect(nativeText(sentence)).toBe(
      "3 Aufnahmen wurden in den Papierkorb verschoben. „Trips“ enthält außerdem 2 Dateien, die Glimbra nicht verwaltet (a.txt, b.doc), daher wurde der Ordner nicht entfernt.",
    );
  });

  it("has one pattern for each English text with placeholders, and no other", () => {
    const withPlaceholders = Object.entries(english)
      .filter(([key, entry]) => key.startsWith("native.") && !isPluralEntry(entry) && placeholdersOf(entry).length > 0)
      .map(([key]) => key);
    expect([...PATTERN_KEYS].sort()).toEqual(withPlaceholders.sort());
  });

  // A sample sentence per native text: its English text with invented values in its placeholders.
  const SAMPLES: Record<string, string> = { count: "12", captureCount: "4", fileCount: "3" };
  const samples = Object.entries(english)
    .filter(([key]) => key.startsWith("native."))
    .map(([key]) => [key, text(key).replace(/\{(\w+)\}/g, (_, name: string) => SAMPLES[name] ?? `x-${name}`)]);

  it("gives back every recognised sentence unchanged in English", () => {
    setChoice("en");
    for (const [, sentence] of samples) expect(nativeText(sentence)).toBe(sentence);
  });

  it.each(LANGUAGE_CODES.filter((code) => code !== "en"))("recognises every back-end sentence in %s", (language) => {
    setChoice(language);
    for (const [key, sentence] of samples) {
      const shown = nativeText(sentence);
      if (t(key) !== text(key)) expect(shown, key).not.toBe(sentence);
      expect(shown, key).toBe(
        t(key, Object.fromEntries(placeholdersOf(text(key)).map((name) => [name, SAMPLES[name] ?? `x-${name}`]))),
      );
    }
  });
});
