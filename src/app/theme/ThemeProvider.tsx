// Holds the appearance choice, marks the resolved theme on the page and keeps the window's theme and background in step.
import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import {
  THEME_CHANGED,
  hasBackEnd,
  invoke,
  listen,
  setWindowBackgroundColor,
  setWindowTheme,
  windowTheme,
  type Theme,
} from "../bridge";
import { readLocalValue, writeLocalValue } from "../localValues";
import {
  BACKGROUND,
  LIGHT_QUERY,
  PREFERENCE_KEY,
  normalizePreference,
  resolveTheme,
  systemPrefersLight,
  type Preference,
} from "./preference";

export interface ThemeContextValue {
  preference: Preference;
  setPreference: (preference: Preference) => void;
  resolvedTheme: Theme;
}

const ThemeContext = createContext<ThemeContextValue | null>(null);

function ignore(): void {}

function isTheme(value: unknown): value is Theme {
  return value === "dark" || value === "light";
}

export function ThemeProvider({ children }: { children: ReactNode }) {
  const [preference, setPreferenceState] = useState<Preference>(() =>
    normalizePreference(readLocalValue(PREFERENCE_KEY)),
  );
  const [systemTheme, setSystemTheme] = useState<Theme>(() => (systemPrefersLight() ? "light" : "dark"));

  // The back end stores the choice so the next start themes the window before showing it; the local
  // value is the one trusted, so it is sent at every start too.
  useEffect(() => {
    if (!hasBackEnd()) return;
    let current = true;
    invoke("set_appearance", { appearance: preference }).catch(ignore);
    setWindowTheme(preference === "system" ? null : preference).catch(ignore);
    if (preference === "system") {
      windowTheme()
        .then((theme) => {
          if (current && isTheme(theme)) setSystemTheme(theme);
        })
        .catch(ignore);
    }
    return () => {
      current = false;
    };
  }, [preference]);

  useEffect(() => {
    if (hasBackEnd()) {
      return listen<unknown>(THEME_CHANGED, (theme) => {
        if (isTheme(theme)) setSystemTheme(theme);
      });
    }
    let query: MediaQueryList;
    try {
      query = window.matchMedia(LIGHT_QUERY);
    } catch {
      return undefined;
    }
    const follow = (event: MediaQueryListEvent) => setSystemTheme(event.matches ? "light" : "dark");
    query.addEventListener("change", follow);
    return () => query.removeEventListener("change", follow);
  }, []);

  const resolvedTheme = resolveTheme(preference, systemTheme);

  useEffect(() => {
    document.documentElement.setAttribute("data-theme", resolvedTheme);
    if (hasBackEnd()) setWindowBackgroundColor(BACKGROUND[resolvedTheme]).catch(ignore);
  }, [resolvedTheme]);

  const setPreference = useCallback((value: Preference) => {
    writeLocalValue(PREFERENCE_KEY, value);
    setPreferenceState(value);
  }, []);

  const value = useMemo(
    () => ({ preference, setPreference, resolvedTheme }),
    [preference, setPreference, resolvedTheme],
  );
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeContextValue {
  const value = useContext(ThemeContext);
  if (!value) throw new Error("useTheme must be used inside ThemeProvider");
  return value;
}
