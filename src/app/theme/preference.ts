// The appearance choice, how it is stored and how it resolves to a theme. theme-boot.js repeats the key and the default.
import type { Theme } from "../bridge";

export type Preference = "dark" | "light" | "system";

export const PREFERENCE_KEY = "appearancePreference";
/** The choices in the order the Settings page offers them, with their catalog keys. */
export const PREFERENCES: readonly { value: Preference; labelKey: string }[] = [
  { value: "dark", labelKey: "shell.settings.dark" },
  { value: "light", labelKey: "shell.settings.light" },
  { value: "system", labelKey: "shell.settings.system" },
];
export const BACKGROUND: Record<Theme, string> = { dark: "#242725", light: "#ffffff" };
export const LIGHT_QUERY = "(prefers-color-scheme: light)";

/** Anything but the three known choices, or nothing, counts as dark. */
export function normalizePreference(value: unknown): Preference {
  return value === "light" || value === "system" || value === "dark" ? value : "dark";
}

export function resolveTheme(preference: Preference, systemTheme: Theme): Theme {
  return preference === "system" ? systemTheme : preference;
}

export function systemPrefersLight(): boolean {
  try {
    return window.matchMedia(LIGHT_QUERY).matches;
  } catch {
    return false;
  }
}
