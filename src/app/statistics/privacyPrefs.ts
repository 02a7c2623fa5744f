// The page's one consent store: the back end's consent summary, loaded on first use and shared by every component
// that shows or changes it, and whether the usage question was closed in this run of the page.
import { useEffect, useSyncExternalStore } from "react";
import { hasBackEnd, invoke } from "../bridge";

export type UsageConsent = "granted" | "declined" | "unset";

export interface AnalyticsPrefs {
  /** Statistics can be sent at all in this build. */
  available: boolean;
  noticeSeen: boolean;
  /** Anonymous totals are allowed. */
  aggregate: boolean;
  usage: UsageConsent;
  /** The back end wants the usage question asked. */
  askUsage: boolean;
}

export interface PrivacyState {
  prefs: AnalyticsPrefs | null;
  promptClosed: boolean;
}

let state: PrivacyState = { prefs: null, promptClosed: false };
let loading = false;
const listeners = new Set<() => void>();

function update(change: Partial<PrivacyState>): void {
  state = { ...state, ...change };
  for (const listener of [...listeners]) listener();
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Reads a consent summary from the back end's answer; anything it lacks counts against asking or sending. */
export function readPrefs(value: unknown): AnalyticsPrefs | null {
  if (!isRecord(value)) return null;
  const usage = value.usage === "granted" || value.usage === "declined" ? value.usage : "unset";
  return {
    available: value.available === true,
    noticeSeen: value.noticeSeen === true,
    aggregate: value.aggregate !== false,
    usage,
    askUsage: value.askUsage === true,
  };
}

function load(): void {
  if (state.prefs || loading || !hasBackEnd()) return;
  loading = true;
  invoke("analytics_prefs_get")
    .then((answer) => {
      const prefs = readPrefs(answer);
      if (prefs) update({ prefs });
    })
    .catch(() => {})
    .finally(() => {
      loading = false;
    });
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function snapshot(): PrivacyState {
  return state;
}

/** Changes the consent; a choice not given stays as it is. The back end's answer becomes the summary. */
export async function changePrivacyPrefs(choice: { aggregate?: boolean; usage?: boolean }): Promise<void> {
  if (!hasBackEnd()) return;
  const answer = await invoke("analytics_prefs_set", {
    aggregate: choice.aggregate ?? null,
    usage: choice.usage ?? null,
  });
  const prefs = readPrefs(answer);
  if (prefs) update({ prefs });
}

export function closePrivacyPrompt(): void {
  update({ promptClosed: true });
}

/** Tells the back end the statistics notice has been shown. */
export function markNoticeSeen(): void {
  if (!hasBackEnd()) return;
  invoke("analytics_notice_seen").catch(() => {});
  if (state.prefs && !state.prefs.noticeSeen) update({ prefs: { ...state.prefs, noticeSeen: true } });
}

/** Forgets everything, as a fresh page would start. */
export function resetPrivacyPrefs(): void {
  loading = false;
  update({ prefs: null, promptClosed: false });
}

export interface PrivacyPrefs extends PrivacyState {
  change: typeof changePrivacyPrefs;
  closePrompt: typeof closePrivacyPrompt;
}

export function usePrivacyPrefs(): PrivacyPrefs {
  const current = useSyncExternalStore(subscribe, snapshot);
  // A subscriber that finds nothing known asks once; a failed ask leaves it to the next subscriber.
  useEffect(load, [current.prefs]);
  return { ...current, change: changePrivacyPrefs, closePrompt: closePrivacyPrompt };
}

/** The back end wants the usage question asked and it was not closed in this run. */
export function shouldAskUsage(prefs: AnalyticsPrefs | null, promptClosed: boolean): boolean {
  return !!prefs && prefs.askUsage && !promptClosed;
}

/** The notice is due: statistics are available, it was never seen, and the usage question is not being asked. */
export function shouldShowNotice(prefs: AnalyticsPrefs | null, promptClosed: boolean): boolean {
  return !!prefs && prefs.available && !prefs.noticeSeen && !shouldAskUsage(prefs, promptClosed);
}
