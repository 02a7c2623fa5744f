import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";

const script = readFileSync(resolve(import.meta.dirname, "../../public/theme-boot.js"), "utf8");

function boot(stored: string | null, prefersLight: boolean): string | null {
  window.localStorage.clear();
  if (stored !== null) window.localStorage.setItem("appearancePreference", stored);
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: prefersLight && query === "(prefers-color-scheme: light)",
  }));
  document.documentElement.removeAttribute("data-theme");
  new Function(script)();
  return document.documentElement.getAttribute("data-theme");
}

describe("theme-boot", () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    [null, false, "dark"],
    [null, true, "dark"],
    ["light", false, "light"],
    ["dark", true, "dark"],
    ["system", true, "light"],
    ["system", false, "dark"],
    ["blue", true, "dark"],
    ["Light", true, "dark"],
  ])("stored %s with a light system %s gives %s", (stored, prefersLight, expected) => {
    expect(boot(stored, prefersLight)).toBe(expected);
  });

  it("counts unreadable storage as nothing stored", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(boot(null, true)).toBe("dark");
  });
});
