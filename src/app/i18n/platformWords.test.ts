import { describe, expect, it } from "vitest";
import { isPluralEntry, type Entry } from "./catalog";
import { LANGUAGE_CODES, type LanguageCode } from "./languages";
import { languageTable } from "./runtime";

// The program runs on Linux: no text may send the user to Windows, File Explorer, the Recycle Bin or "this PC".
// Each language names them in its own words; a word found inside a longer word (a "PC" in "PCI", "Windows" as
// part of a file name) is not a finding, so the patterns mark the edges of words.
const EVERYWHERE = [
  /(?<![\p{Script=Latin}\p{N}])Windows(?![\p{Script=Latin}\p{N}])/iu,
  /(?<![\p{Script=Latin}\p{N}])PCs?(?![\p{Script=Latin}\p{N}])/u,
];

const IN_LANGUAGE: Readonly<Record<LanguageCode, readonly RegExp[]>> = {
  en: [/\bExplorer\b/i, /\bRecycle Bin\b/i],
  es: [/\bExplorador\b/i, /\bPapelera de reciclaje\b/i],
  // On the Linux desktops the Chinese, Korean, Japanese, German, French, Portuguese and Italian words for the
  // Trash are the same as those Windows gives its Recycle Bin, so only the file manager and "this PC" differ.
  // Windows names its screenshot tool 截图工具 and 캡처 도구, and its Pictures folder ピクチャ.
  "zh-CN": [/资源管理器/u, /此电脑/u, /截图工具/u],
  ko: [/탐색기/u, /내\s*PC/u, /캡처\s*도구/u],
  ja: [/エクスプローラ/u, /ピクチャ/u],
  de: [/Explorer/i],
  fr: [/\bExplorateur\b/i],
  "pt-BR": [/\bExplorador\b/i, /\bEste Computador\b/],
  it: [/\bEsplora (?:file|risorse)\b/i],
};

function textsOf(entry: Entry): string[] {
  if (!isPluralEntry(entry)) return [entry];
  return Object.values(entry).filter((text): text is string => text !== undefined);
}

describe("the catalogs on Linux", () => {
  it.each(LANGUAGE_CODES)("%s names no Windows place, tool or key", (language) => {
    const words = [...EVERYWHERE, ...IN_LANGUAGE[language]];
    const findings = Object.entries(languageTable(language)).flatMap(([key, entry]) =>
      textsOf(entry)
        .filter((text) => words.some((word) => word.test(text)))
        .map((text) => `${key}: ${text}`),
    );
    expect(findings).toEqual([]);
  });

  it.each([
    ["Move to Recycle Bin", "en", true],
    ["Show in File Explorer", "en", true],
    ["available on this PC", "en", true],
    ["Windows denied access to it", "en", true],
    ["Mover a la Papelera de reciclaje", "es", true],
    ["Im Datei-Explorer anzeigen", "de", true],
    ["エクスプローラーで表示", "ja", true],
    ["Windows가 이 폴더에 저장한", "ko", true],
    ["在文件资源管理器中显示", "zh-CN", true],
    ["Mostra in Esplora file", "it", true],
    ["通常也包括用截图工具保存的截图。", "zh-CN", true],
    ["보통 캡처 도구로 저장한 스크린샷도 포함됩니다.", "ko", true],
    ["ピクチャ", "ja", true],
    ["Move to Trash", "en", false],
    ["PCIe cards", "en", false],
    ["WindowsXP.png", "en", false],
    ["Mover a la Papelera", "es", false],
  ] as const)("reads %j in %s as naming Windows: %s", (text, language, named) => {
    expect([...EVERYWHERE, ...IN_LANGUAGE[language]].some((word) => word.test(text))).toBe(named);
  });
});
