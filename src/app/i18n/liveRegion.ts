// The page's one polite live region, through which short announcements reach screen readers.
import { t, tn } from "./runtime";

const REPEAT_WINDOW_MS = 2_000;
const SPEAK_DELAY_MS = 50;

let region: HTMLElement | null = null;
let last = { text: "", at: 0 };

/** Remembers the live region element; called with nothing when it goes away. */
export function registerLiveRegion(element: HTMLElement | null): void {
  region = element;
}

/**
 * Speaks a text; gives false when it was dropped (empty, or the same text within 2 s of its last announcement).
 * The region is emptied first and filled 50 ms later, so a text equal to the previous one is spoken again.
 */
export function announceLive(text: string, now: number = Date.now()): boolean {
  if (!text) return false;
  if (text === last.text && now - last.at < REPEAT_WINDOW_MS) return false;
  last = { text, at: now };
  const target = region;
  if (target) {
    target.textContent = "";
    window.setTimeout(() => {
      target.textContent = text;
    }, SPEAK_DELAY_MS);
  }
  return true;
}

export function duplicatesAnnouncement(count: number): string {
  return count === 0 ? t("shell.announce.noDuplicates") : tn("shell.announce.duplicatesFound", count);
}

export function recycledAnnouncement(count: number): string {
  return tn("shell.announce.recycled", count);
}
