// What the page tells usage statistics: events only the page sees, the window's context and the value names they use.
import { useEffect, useRef } from "react";
import { hasBackEnd, invoke } from "../bridge";
import type { LanguageChoice, LanguageCode } from "../i18n";

/** An event as the page reports it: its name and its properties. */
export interface StatisticsEvent {
  name: string;
  props: Record<string, unknown>;
}

function ignore(): void {}

/** Reports an event `count` times; nothing without the back end, and every failure is ignored. */
export function trackEvent(event: StatisticsEvent, count = 1): void {
  if (!hasBackEnd() || count < 1) return;
  invoke("analytics_track", { event, count }).catch(ignore);
}

/** "largeGrid" gives "large_grid", "olderThan30" gives "older_than_30". */
export function snakeCaseValue(text: string): string {
  return text.replace(/[A-Z]|\d+/g, (part) => `_${part}`).toLowerCase();
}

/** The size class of a result count: "0", "1-10" or "11+". */
export function resultsBucket(count: number): string {
  if (count === 0) return "0";
  return count <= 10 ? "1-10" : "11+";
}

/** The language value statistics take: "zh" for Chinese, "pt_br" for Brazilian Portuguese, others as they are. */
export function statisticsLanguage(choice: LanguageChoice): string {
  if (choice === "zh-CN") return "zh";
  if (choice === "pt-BR") return "pt_br";
  return choice;
}

export function reportViewChange(control: string, value: string): void {
  trackEvent({ name: "view_changed", props: { control, value: snakeCaseValue(value) } });
}

/** Asks the back end to open the privacy page in the browser. */
export function openPrivacyPage(): void {
  if (hasBackEnd()) invoke("analytics_open_privacy").catch(ignore);
}

const SEARCH_QUIET_MS = 1_500;

/**
 * Reports a search once the user has stopped changing it for 1.5 s, and only when its text differs from the one this
 * surface reported last; a search whose result count is not known yet is not reported.
 */
export function useSearchReport(surface: string, text: string, count: number | null): void {
  const lastReported = useRef<string | null>(null);
  useEffect(() => {
    const query = text.trim();
    if (query === "" || count === null) return undefined;
    const timer = window.setTimeout(() => {
      if (query === lastReported.current) return;
      lastReported.current = query;
      trackEvent({ name: "search_performed", props: { surface, results: resultsBucket(count) } });
    }, SEARCH_QUIET_MS);
    return () => window.clearTimeout(timer);
  }, [surface, text, count]);
}

export interface WindowContext {
  locale: LanguageCode;
  language: LanguageChoice;
  viewMode: string;
  sort: string;
  inspector: boolean;
}

/** Hands the window's context to usage statistics at mount and whenever one of its five values changes. */
export function useAnalyticsContext({ locale, language, viewMode, sort, inspector }: WindowContext): void {
  useEffect(() => {
    if (!hasBackEnd()) return;
    const context = {
      locale,
      language: statisticsLanguage(language),
      viewMode: snakeCaseValue(viewMode),
      sort: snakeCaseValue(sort),
      inspector,
    };
    invoke("analytics_context", { context }).catch(ignore);
  }, [locale, language, viewMode, sort, inspector]);
}
