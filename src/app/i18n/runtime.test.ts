import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatBytes, formatDate, formatRelative } from "./format";
import { languageFromTag, resolveChoice } from "./languages";
import { announceLive, duplicatesAnnouncement, registerLiveRegion } from "./liveRegion";
import { formatNumber, getChoice, getLocale, setChoice, startLanguage, subscribeLanguage, t, tn } from "./runtime";

function browserLanguagesAre(...tags: string[]) {
  vi.spyOn(window.navigator, "languages", "get").mockReturnValue(tags);
}

beforeEach(() => {
  browserLanguagesAre("en-US");
  setChoice("en");
  window.localStorage.clear();
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("browser languages", () => {
  it.each([
    [["pt-PT", "en-US"], "en"],
    [["pt"], "pt-BR"],
    [["pt-BR"], "pt-BR"],
    [["pt_br"], "pt-BR"],
    [["zh-TW"], "en"],
    [["zh-Hant"], "en"],
    [["zh-HK"], "en"],
    [["zh"], "zh-CN"],
    [["zh-Hans-CN"], "zh-CN"],
    [["fr-CA"], "fr"],
    [["nl-NL", "ko-KR", "de"], "ko"],
    [[], "en"],
  ])("%j resolve the system choice to %s", (tags, language) => {
    expect(resolveChoice("system", tags)).toBe(language);
  });

  it("map nothing and unknown tags to no language", () => {
    expect(languageFromTag(undefined)).toBeNull();
    expect(languageFromTag("sv-SE")).toBeNull();
  });
});

describe("the choice", () => {
  it.each([
    ["xx", "system", "ko"],
    ["de", "de", "de"],
    [null, "system", "ko"],
  ])("stored %j reads as %s and shows %s on a Korean system", (stored, choice, locale) => {
    browserLanguagesAre("ko-KR", "en-US");
    if (stored !== null) window.localStorage.setItem("uiLanguage", stored);
    startLanguage();
    expect([getChoice(), getLocale(), document.documentElement.lang]).toEqual([choice, locale, locale]);
  });

  it("is stored and told to listeners even when the language stays the same", () => {
    const heard = vi.fn();
    const stop = subscribeLanguage(heard);
    setChoice("system");
    setChoice("en");
    stop();
    setChoice("fr");
    expect(heard).toHaveBeenCalledTimes(2);
    expect(window.localStorage.getItem("uiLanguage")).toBe("fr");
    expect(document.documentElement.lang).toBe("fr");
  });

  it("reads as system and lasts the page's life when storage fails", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    startLanguage();
    expect(getChoice()).toBe("system");
    setChoice("ja");
    expect(t("shell.dialog.cancel")).toBe("キャンセル");
  });
});

describe("t and tn", () => {
  it("fill known placeholders and leave unknown ones visible", () => {
    expect(t("shell.subtitle.project")).toBe("Captures in the “{name}” folder.");
    expect(t("shell.subtitle.project", { name: "Trips", other: 1 })).toBe("Captures in the “Trips” folder.");
    expect(t("content.back.help", { nam: "x" })).toBe("Back to {name} (Alt+Left)");
  });

  it("give the empty text for a plural entry or an unknown key", () => {
    expect(t("shell.count.captures")).toBe("");
    expect(t("shell.nothing.here")).toBe("");
    expect(tn("shell.nothing.here", 2)).toBe("");
  });

  it.each([
    ["en", 1, "1 capture"],
    ["en", 0, "0 captures"],
    ["en", 1234, "1,234 captures"],
    ["fr", 0, "0 capture"],
    ["de", 1234, "1.234 Aufnahmen"],
    ["ja", 1, "1 件のキャプチャ"],
    ["ja", 5, "5 件のキャプチャ"],
    ["pt-BR", 1, "1 captura"],
  ] as const)("in %s, %d gives %s", (language, count, text) => {
    setChoice(language);
    expect(tn("shell.count.captures", count)).toBe(text);
  });

  it("use a many form when the language has one, else other", () => {
    setChoice("es");
    expect(tn("shell.count.captures", 1_000_000)).toBe("1.000.000 capturas");
  });
});

describe("formatting", () => {
  it("follows the browser's regional tag for the interface language, else the language code", () => {
    browserLanguagesAre("en-GB");
    setChoice("en");
    expect(formatDate(Date.UTC(2025, 0, 5, 12))).toBe("5 Jan 2025");
    browserLanguagesAre("fr-FR", "en-US");
    expect(formatDate(Date.UTC(2025, 0, 5, 12))).toBe("Jan 5, 2025");
    setChoice("de");
    expect(formatNumber(1234.5)).toBe("1.234,5");
  });

  it.each([
    [0, "Zero KB"],
    [1, "1 byte"],
    [999, "999 bytes"],
    [1_000, "1 KB"],
    [1_550, "2 KB"],
    [999_500, "1,000 KB"],
    [1_500_000, "1.5 MB"],
    [1_234_567_890, "1.23 GB"],
    [2_000_000_000, "2 GB"],
    [5_000_000_000_000, "5 TB"],
  ])("%d bytes read %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });

  const NOW = Date.UTC(2025, 5, 1);
  const SECOND = 1_000;
  const DAY = 86_400 * SECOND;
  it.each([
    [-59 * SECOND, "just now"],
    [30 * SECOND, "just now"],
    [-60 * SECOND, "1 minute ago"],
    [90 * 60 * SECOND, "in 1 hour"],
    [-(6 * DAY + 23 * 3_600 * SECOND), "6 days ago"],
    [-7 * DAY, "1 week ago"],
    [-1 * DAY, "1 day ago"],
    [-29 * DAY, "4 weeks ago"],
    [-30 * DAY, "1 month ago"],
    [-364 * DAY, "12 months ago"],
    [-365 * DAY, "1 year ago"],
  ])("a time %d ms from now reads %s", (offset, text) => {
    expect(formatRelative(NOW + offset, NOW)).toBe(text);
  });
});

describe("announceLive", () => {
  it("drops a repeat within 2 s, speaks it again after, and empties the region before each text", () => {
    vi.useFakeTimers();
    const region = document.createElement("div");
    region.textContent = "old";
    registerLiveRegion(region);
    const text = duplicatesAnnouncement(0);
    expect(text).toBe("No duplicates found");

    expect(announceLive(text, 10_000)).toBe(true);
    expect(region.textContent).toBe("");
    vi.advanceTimersByTime(50);
    expect(region.textContent).toBe(text);

    expect(announceLive(text, 11_999)).toBe(false);
    expect(announceLive(text, 12_000)).toBe(true);
    expect(region.textContent).toBe("");
    vi.advanceTimersByTime(50);
    expect(region.textContent).toBe(text);
    expect(announceLive("", 20_000)).toBe(false);
    registerLiveRegion(null);
    expect(announceLive(duplicatesAnnouncement(3), 20_000)).toBe(true);
  });

  it("writes two different texts announced within 50 ms, the later one last", () => {
    vi.useFakeTimers();
    const region = document.createElement("div");
    registerLiveRegion(region);
    announceLive("first", 50_000);
    announceLive("second", 50_010);
    vi.advanceTimersByTime(100);
    expect(region.textContent).toBe("second");
    registerLiveRegion(null);
  });
});
