import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { isPluralEntry, placeholdersOf } from "./catalog";
import { LANGUAGE_CODES } from "./languages";
import { PATTERN_KEYS, nativeText } from "./nativeText";
import { englishTable, setChoice, t } from "./runtime";

const english = englishTable();
const text = (key: string) => english[key] as string;

beforeEach(() => setChoice("de"));
afterEach(() => setChoice("en"));

const STORE_FRAME = (what: string, why: string) =>
  `Glimbra Pro can’t read ${what} right now because ${why}. Nothing has been lost, and nothing will be saved over it. Glimbra Pro keeps trying, and changes can be saved again as soon as it can read the file.`;
const GERMAN_STORE_FRAME = (what: string, why: string) =>
  `Glimbra Pro kann ${what} gerade nicht lesen, weil ${why}. Es ist nichts verloren gegangen, und nichts wird überschrieben. Glimbra Pro versucht es weiter, und Änderungen können wieder gespeichert werden, sobald die Datei lesbar ist.`;
const STORE_REASONS = [
  [
    "another app is using the file where Glimbra Pro keeps it (often antivirus or backup software)",
    "eine andere App die Datei verwendet, in der Glimbra Pro sie speichert (oft Antiviren- oder Backup-Software)",
  ],
  [
    "Windows is not letting Glimbra Pro open the file where it keeps it",
    "Windows Glimbra Pro nicht erlaubt, die Datei zu öffnen, in der sie gespeichert sind",
  ],
  [
    "Windows could not open the file where Glimbra Pro keeps it",
    "Windows die Datei, in der Glimbra Pro sie speichert, nicht öffnen konnte",
  ],
];
const STORE_NOUNS = [
  ["your settings", "Ihre Einstellungen"],
  ["your favorites, tags, notes and Project looks", "Ihre Favoriten, Tags, Notizen und Projektdarstellungen"],
  ["your Collections", "Ihre Sammlungen"],
  ["your rules", "Ihre Regeln"],
];

// Every failure text the back end can send today, as its sources write it, and what a German user reads.
const BACK_END_SENTENCES: [string, string][] = [
  [
    "The folder can\u2019t be found. It may have been moved, renamed or deleted.",
    "Der Ordner wurde nicht gefunden. Möglicherweise wurde er verschoben, umbenannt oder gelöscht.",
  ],
  ["That is a file, not a folder. Please choose a folder.", "Das ist eine Datei, kein Ordner. Bitte wählen Sie einen Ordner."],
  [
    "Glimbra Pro doesn\u2019t have permission to read that folder.",
    "Glimbra Pro hat keine Berechtigung, diesen Ordner zu lesen.",
  ],
  [
    "The Glimbra folder and the Screenshots folder must be separate folders, with neither one inside the other, so no " +
      "capture is counted twice. Please choose another folder.",
    "Der Glimbra-Ordner und der Screenshots-Ordner müssen getrennte Ordner sein, von denen keiner im anderen liegt, damit keine Aufnahme doppelt gezählt wird. Bitte wählen Sie einen anderen Ordner.",
  ],
  [
    "This folder overlaps your Glimbra folder (one is inside the other), so its screenshots would be counted twice. " +
      "Reconnect Screenshots to a folder outside your Glimbra folder.",
    "Dieser Ordner überschneidet sich mit Ihrem Glimbra-Ordner (einer liegt im anderen), daher würden seine Screenshots doppelt gezählt. Verbinden Sie Screenshots erneut mit einem Ordner außerhalb Ihres Glimbra-Ordners.",
  ],
  ["No Glimbra folder has been chosen.", "Es wurde noch kein Glimbra-Ordner ausgewählt."],
  ["The library is not open.", "Die Bibliothek ist nicht geöffnet."],
  ["Screenshots is not connected.", "Screenshots ist nicht verbunden."],
  [
    "Screenshots is taking longer than expected to sync. It keeps going in the background.",
    "Die Synchronisierung von Screenshots dauert länger als erwartet. Sie läuft im Hintergrund weiter.",
  ],
  ["Not a capture.", "Keine Aufnahme."],
  ["Please enter a name for the Collection.", "Bitte geben Sie einen Namen für die Sammlung ein."],
  [
    "Please enter a shorter name for the Collection (at most 255 characters).",
    "Bitte geben Sie einen kürzeren Namen für die Sammlung ein (höchstens 255 Zeichen).",
  ],
  [
    "Please give the rule a shorter name (at most 255 characters).",
    "Bitte geben Sie der Regel einen kürzeren Namen (höchstens 255 Zeichen).",
  ],
  ["Please enter a shorter tag (at most 255 characters).", "Bitte geben Sie ein kürzeres Tag ein (höchstens 255 Zeichen)."],
  [
    "Please shorten the notes: they can hold at most 64 KB of text.",
    "Bitte kürzen Sie die Notizen: Sie können höchstens 64 KB Text enthalten.",
  ],
  [
    "Please enter a shorter source address (at most 8 KB).",
    "Bitte geben Sie eine kürzere Quelladresse ein (höchstens 8 KB).",
  ],
  ["A Collection named \u201CTrips\u201D already exists.", "Eine Sammlung namens „Trips“ ist bereits vorhanden."],
  ["That Collection no longer exists.", "Diese Sammlung existiert nicht mehr."],
  [
    "Your Collections could not be saved: No space left on device (os error 28)",
    "Ihre Sammlungen konnten nicht gespeichert werden: No space left on device (os error 28)",
  ],
  [
    "Your favorites, tags, notes and Project looks could not be saved: File too large (os error 27)",
    "Ihre Favoriten, Tags, Notizen und Projektdarstellungen konnten nicht gespeichert werden: File too large (os error 27)",
  ],
  [
    "Glimbra Pro can\u2019t save your favorites, tags, notes and Project looks right now: No space left on device " +
      "(os error 28). Your latest changes are kept only while Glimbra Pro stays open, and Glimbra Pro keeps trying " +
      "to save them.",
    "Glimbra Pro kann Ihre Favoriten, Tags, Notizen und Projektdarstellungen gerade nicht speichern: No space left on device (os error 28). Ihre letzten Änderungen bleiben nur erhalten, solange Glimbra Pro geöffnet ist, und Glimbra Pro versucht weiter, sie zu speichern.",
  ],
  ...[
    ["your favorites, tags, notes and Project looks", "Ihrer Favoriten, Tags, Notizen und Projektdarstellungen"],
    ["your Collections", "Ihrer Sammlungen"],
  ].map(([noun, genitiv]): [string, string] => [
    `Glimbra Pro couldn\u2019t read part of ${noun}, so that part is left out. Nothing has been lost: before saving ` +
      "over the file, Glimbra Pro keeps a copy of it in the same folder, with \u201Ccorrupt\u201D in its name.",
    `Glimbra Pro konnte einen Teil ${genitiv} nicht lesen, daher wird dieser Teil ausgelassen. Es ist nichts verloren gegangen: Bevor Glimbra Pro die Datei überschreibt, legt es im selben Ordner eine Kopie mit „corrupt“ im Namen an.`,
  ]),
  ["Updates are not set up in this build.", "Updates sind in diesem Build nicht eingerichtet."],
  [
    "Glimbra Pro could not check for updates. Try again later.",
    "Glimbra Pro konnte nicht nach Updates suchen. Versuchen Sie es später erneut.",
  ],
  [
    "Glimbra Pro is still working with your files. Try again in a moment.",
    "Glimbra Pro arbeitet noch mit Ihren Dateien. Versuchen Sie es gleich noch einmal.",
  ],
  [
    "The update could not be installed. Try again later.",
    "Das Update konnte nicht installiert werden. Versuchen Sie es später erneut.",
  ],
  ...STORE_NOUNS.flatMap(([noun, nomen]) =>
    STORE_REASONS.map(([reason, grund]): [string, string] => [STORE_FRAME(noun, reason), GERMAN_STORE_FRAME(nomen, grund)]),
  ),
];

describe("nativeText", () => {
  it.each(BACK_END_SENTENCES)("shows %j in German", (sentence, german) => {
    expect(nativeText(sentence)).toBe(german);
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
    expect(nativeText(sentence)).toBe("„a.png“ konnte nicht nach „Trips“ verschoben werden: sie wurde nicht verschoben");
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
    ["Windows reported error 0x80070005", "Windows hat den Fehler 0x80070005 gemeldet"],
    ["Windows reported error 0x80070005a", "Windows reported error 0x80070005a"],
    ["Windows reported error 0x8007000a", "Windows reported error 0x8007000a"],
    ["Windows reported error 0x8007000", "Windows reported error 0x8007000"],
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
      "3 captures moved to the Recycle Bin. “Trips” also contains 2 files Glimbra doesn’t manage (a.txt, b.doc), so the folder was left in place.";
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
  const SAMPLES: Record<string, string> = { count: "12", captureCount: "4", fileCount: "3", code: "8007000E" };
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
      expect(shown, key).toBe(t(key, Object.fromEntries(placeholdersOf(text(key)).map((name) => [name, SAMPLES[name] ?? `x-${name}`]))));
    }
  });
});
