// Shows the back end's English sentences in the current language: by exact text, or by one of the ordered patterns
// built from the English texts, whose variable parts (names, counts, nested reasons) are translated in turn. A message
// of several lines is shown line by line.
import { englishTable, t } from "./runtime";

const NATIVE = "native.";
const MAX_DEPTH = 3;

/** The keys whose English texts have placeholders, longer sentences before the shorter ones they contain. */
export const PATTERN_KEYS = [
  "projectLeftKeptOneOneFile",
  "projectLeftKeptOneManyFiles",
  "projectLeftKeptManyOneFile",
  "projectLeftKeptManyManyFiles",
  "projectLeftRecycledOneOneFile",
  "projectLeftRecycledOneManyFiles",
  "projectLeftRecycledManyOneFile",
  "projectLeftRecycledManyManyFiles",
  "projectLeftOneFile",
  "projectLeftManyFiles",
  "projectKeptMoveFailedOne",
  "projectKeptMoveFailedMany",
  "projectKeptRecycleFailedOne",
  "projectKeptRecycleFailedMany",
  "projectFolderNotRecycled",
  "projectCreatedCaptureMissing",
  "projectCreatedMoveFailed",
  "projectMissing",
  "reasonProjectGone",
  "ruleOnlineOnly",
  "ruleMoveFailed",
  "rulesNotSaved",
  "collectionExists",
  "collectionsNotSavedRecordsApart",
  "collectionsNotSaved",
  "metadataNotSaving",
  "metadataNotSaved",
  "dragOnlineOnly",
  "nothingOpened",
  "nothingShowed",
  "itemMissing",
  "nameReserved",
  "nameExists",
  "capturesNotInFolderMany",
  "notMoved",
  "bothCopies",
  "copyToOtherDriveFailed",
  "reasonSystemError",
  "moveFailed",
  "renameFailed",
  "itemFailure",
].map((name) => NATIVE + name);

const PART_PATTERNS: Readonly<Record<string, string>> = {
  count: "\\d+",
  captureCount: "\\d+",
  fileCount: "\\d+",
};
const ANY_TEXT = "[\\s\\S]+";

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** The English text anchored at both ends, each `{name}` a named part. */
function patternOf(english: string): RegExp {
  let source = "";
  let rest = 0;
  for (const match of english.matchAll(/\{([A-Za-z0-9_]+)\}/g)) {
    const name = match[1];
    source += escapeRegExp(english.slice(rest, match.index)) + `(?<${name}>${PART_PATTERNS[name] ?? ANY_TEXT})`;
    rest = match.index + match[0].length;
  }
  return new RegExp(`^${source}${escapeRegExp(english.slice(rest))}$`);
}

const patterns: readonly { key: string; pattern: RegExp }[] = PATTERN_KEYS.map((key) => {
  const english = englishTable()[key];
  if (typeof english !== "string") throw new Error(`${key} has no English text`);
  return { key, pattern: patternOf(english) };
});

function translateMessage(sentence: string, depth: number): string {
  if (depth === 0 && sentence.includes("\n")) {
    return sentence
      .split("\n")
      .map((line) => translateMessage(line, 0))
      .join("\n");
  }
  for (const [key, english] of Object.entries(englishTable())) {
    if (key.startsWith(NATIVE) && english === sentence) return t(key);
  }
  for (const { key, pattern } of patterns) {
    const parts = pattern.exec(sentence)?.groups;
    if (!parts) continue;
    const values: Record<string, string> = {};
    for (const [name, value] of Object.entries(parts)) {
      values[name] = depth < MAX_DEPTH ? translateMessage(value, depth + 1) : value;
    }
    return t(key, values);
  }
  if (depth === 0 && sentence.includes("; ")) {
    const pieces = sentence.split("; ");
    const translated = pieces.map((piece) => translateMessage(piece, 1));
    if (translated.some((piece, index) => piece !== pieces[index])) return translated.join("; ");
  }
  return sentence;
}

/** The back end's sentence in a failure (text, error or nothing). */
function sentenceOf(message: unknown): string {
  const text = message === null || message === undefined ? "" : String(message);
  return text.replace(/^Error:\s*/, "");
}

/** Whether a back-end failure is the `native` catalog's sentence `key`, with whatever names it holds. */
export function isNativeSentence(key: string, message: unknown): boolean {
  const english = englishTable()[NATIVE + key];
  return typeof english === "string" && patternOf(english).test(sentenceOf(message));
}

/** A back-end failure (text, error or nothing) in the current language; unknown sentences stay as written. */
export function nativeText(message: unknown): string {
  return translateMessage(sentenceOf(message), 0);
}
