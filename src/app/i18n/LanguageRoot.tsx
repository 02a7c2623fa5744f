// The outermost provider: the language context, rebuilt (with the whole page under it) when the language changes.
import { createContext, useContext, useEffect, useMemo, useSyncExternalStore, type ReactNode } from "react";
import { hasBackEnd, setEditMenuLabels } from "../bridge";
import { formatBytes, formatDate, formatDateTime, formatRelative } from "./format";
import type { LanguageChoice, LanguageCode } from "./languages";
import { nativeText } from "./nativeText";
import { formatNumber, getChoice, getLocale, setChoice, subscribeLanguage, t, tn } from "./runtime";

export interface I18n {
  locale: LanguageCode;
  choice: LanguageChoice;
  setChoice: (choice: LanguageChoice) => void;
  t: typeof t;
  tn: typeof tn;
  nativeText: typeof nativeText;
  formatNumber: typeof formatNumber;
  formatBytes: typeof formatBytes;
  formatRelative: typeof formatRelative;
  formatDate: typeof formatDate;
  formatDateTime: typeof formatDateTime;
}

const I18nContext = createContext<I18n | null>(null);

function snapshot(): string {
  return `${getChoice()}|${getLocale()}`;
}

/** Takes a render function, called on each of its renders, so every text is built again in the new language. */
export function LanguageRoot({ children }: { children: () => ReactNode }) {
  const state = useSyncExternalStore(subscribeLanguage, snapshot);
  const [choice, locale] = state.split("|") as [LanguageChoice, LanguageCode];

  useEffect(() => {
    // The browser languages changed: a "system" choice may now resolve to another language.
    const follow = () => {
      if (getChoice() === "system") setChoice("system");
    };
    window.addEventListener("languagechange", follow);
    return () => window.removeEventListener("languagechange", follow);
  }, []);

  // The window words its menu for text fields in the language the system had at start; it takes the page's.
  useEffect(() => {
    if (!hasBackEnd()) return;
    setEditMenuLabels({
      cut: t("shell.editMenu.cut"),
      copy: t("shell.editMenu.copy"),
      paste: t("shell.editMenu.paste"),
      pasteAsPlainText: t("shell.editMenu.pasteAsPlainText"),
      selectAll: t("shell.editMenu.selectAll"),
      insertEmoji: t("shell.editMenu.insertEmoji"),
    }).catch(() => {});
  }, [locale]);

  const value = useMemo<I18n>(
    () => ({
      locale,
      choice,
      setChoice,
      t,
      tn,
      nativeText,
      formatNumber,
      formatBytes,
      formatRelative,
      formatDate,
      formatDateTime,
    }),
    [choice, locale],
  );
  return <I18nContext.Provider value={value}>{children()}</I18nContext.Provider>;
}

export function useI18n(): I18n {
  const value = useContext(I18nContext);
  if (!value) throw new Error("useI18n must be used inside LanguageRoot");
  return value;
}
