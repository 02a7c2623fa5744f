// What the duplicates view computes: the key of the libraries a check covers, the note on files left uncompared,
// and the width of a set of copies.
import { t, tn } from "../i18n";
import type { DuplicatesStats, ScreenshotsConnection } from "../library";

export const DUPLICATES_PAGE = 40;
export const DUPLICATES_ROOT_MARGIN_PX = 800;

export const duplicatesLayout = {
  panelWidth: 300,
  minPanelWidth: 230,
  spacing: 12,
  padding: 16,
  panelsPerRow: 3,
} as const;

/** The widest a set of `copies` is drawn: up to three copies side by side. */
export function groupMaxWidth(copies: number): number {
  const { panelWidth, spacing, padding, panelsPerRow } = duplicatesLayout;
  const across = Math.min(Math.max(copies, 1), panelsPerRow);
  return across * panelWidth + (across - 1) * spacing + 2 * padding;
}

/** Changes whenever a scan of either source publishes: the Glimbra folder's revision and the Screenshots one's. */
export function libraryKey(revision: number, connection: ScreenshotsConnection): string {
  return `${revision}:${connection.status === "connected" ? connection.revision : "none"}`;
}

/** Why some files were not compared; null when every file was. */
export function duplicatesNote(stats: DuplicatesStats): string | null {
  const online = stats.onlineOnly > 0 ? tn("containers.duplicates.onlineOnly", stats.onlineOnly) : null;
  const unreadable = stats.unreadable > 0 ? tn("containers.duplicates.unreadable", stats.unreadable) : null;
  if (online && unreadable) return t("containers.duplicates.twoSentences", { first: online, second: unreadable });
  return online ?? unreadable;
}
