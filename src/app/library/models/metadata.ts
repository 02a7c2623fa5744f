// Side records of captures: the default record, emptiness, tags, favourites and the view that survives note edits.
import { t, tn } from "../../i18n";
import type { Capture, CaptureMetadata, MetadataMap } from "../types";
import { changedRecordIds } from "./metadataChanges";

export const defaultMetadata: CaptureMetadata = Object.freeze({
  isFavorite: false,
  tags: Object.freeze([]) as readonly string[],
  notes: "",
  sourceURL: "",
  viewport: "",
});

export function metadataOf(map: MetadataMap, id: string): CaptureMetadata {
  return map[id] ?? defaultMetadata;
}

/** A record the back end would not keep; rule history and stranded copies do not count. */
export function isEmptyMetadata(record: CaptureMetadata): boolean {
  return (
    !record.isFavorite &&
    record.tags.length === 0 &&
    record.notes === "" &&
    record.sourceURL === "" &&
    record.viewport === "" &&
    !record.kind &&
    !record.lastViewedAt
  );
}

/** The list with the trimmed tag appended, unless it is empty or already present ignoring case. */
export function withTag(tags: readonly string[], tag: string): readonly string[] {
  const trimmed = tag.trim();
  if (!trimmed) return tags;
  const lower = trimmed.toLocaleLowerCase();
  if (tags.some((present) => present.toLocaleLowerCase() === lower)) return tags;
  return [...tags, trimmed];
}

export function withoutTag(tags: readonly string[], tag: string): readonly string[] {
  return tags.filter((present) => present !== tag);
}

export type MetadataEntry = [string, CaptureMetadata];

export function favoriteEntries(ids: readonly string[], map: MetadataMap, value: boolean): MetadataEntry[] {
  return ids.map((id) => [id, { ...metadataOf(map, id), isFavorite: value }]);
}

export function tagEntries(ids: readonly string[], map: MetadataMap, tag: string): MetadataEntry[] {
  return ids.map((id) => {
    const record = metadataOf(map, id);
    return [id, { ...record, tags: withTag(record.tags, tag) }];
  });
}

export function favoritesOf(captures: readonly Capture[], map: MetadataMap): Capture[] {
  return captures.filter((capture) => map[capture.id]?.isFavorite);
}

interface KeptCount {
  metadata: MetadataMap;
  count: number;
  ids: Set<string> | null;
}

const favoriteCounts = new WeakMap<readonly Capture[], KeptCount>();

/** How many of the captures are favourites; after a published change, counted by the records it touched. */
export function favoriteCountOf(captures: readonly Capture[], metadata: MetadataMap): number {
  const kept = favoriteCounts.get(captures);
  if (kept?.metadata === metadata) return kept.count;
  const changed = kept ? changedRecordIds(kept.metadata, metadata) : null;
  if (!kept || !changed) {
    const count = favoritesOf(captures, metadata).length;
    favoriteCounts.set(captures, { metadata, count, ids: null });
    return count;
  }
  const ids = kept.ids ?? new Set(captures.map((capture) => capture.id));
  let count = kept.count;
  for (const id of changed) {
    if (!ids.has(id)) continue;
    count += Number(metadataOf(metadata, id).isFavorite) - Number(metadataOf(kept.metadata, id).isFavorite);
  }
  favoriteCounts.set(captures, { metadata, count, ids });
  return count;
}

export function isAllFavorite(ids: readonly string[], map: MetadataMap): boolean {
  return ids.length > 0 && ids.every((id) => map[id]?.isFavorite === true);
}

/** The favourite menu entry for a selection: removal when every capture is a favourite already. */
export function favoriteMenuLabel(ids: readonly string[], map: MetadataMap): string {
  const remove = isAllFavorite(ids, map);
  if (ids.length > 1) {
    return tn(remove ? "containers.favorites.removeMany" : "containers.favorites.addMany", ids.length);
  }
  return t(remove ? "containers.favorites.remove" : "containers.favorites.add");
}

const RECENT_MS = 604_800_000;

export function isRecent(capture: Capture, now: number): boolean {
  return capture.capturedAt > now - RECENT_MS;
}

export function recentsOf(captures: readonly Capture[], now: number): Capture[] {
  return captures.filter((capture) => isRecent(capture, now));
}

function sameTags(a: readonly string[], b: readonly string[]): boolean {
  return a === b || (a.length === b.length && a.every((tag, index) => tag === b[index]));
}

/** Equal in everything a list shows or sorts by; notes, rule history and stranded copies are not compared. */
export function sameForLists(a: CaptureMetadata, b: CaptureMetadata): boolean {
  return (
    a === b ||
    (a.isFavorite === b.isFavorite &&
      a.sourceURL === b.sourceURL &&
      a.viewport === b.viewport &&
      a.kind === b.kind &&
      a.lastViewedAt === b.lastViewedAt &&
      sameTags(a.tags, b.tags))
  );
}

/**
 * The metadata map the lists read: the previous view stays (same object) while only text that no list shows
 * changed, so typing a note never redraws or re-sorts a grid.
 */
export function metadataViewOf(
  previousView: MetadataMap | null,
  previousLive: MetadataMap | null,
  live: MetadataMap,
): MetadataMap {
  if (!previousView || !previousLive) return live;
  if (previousLive === live) return previousView;
  const changed = changedRecordIds(previousLive, live);
  if (changed) {
    for (const id of changed) {
      if (!sameForLists(previousLive[id] ?? defaultMetadata, live[id] ?? defaultMetadata)) return live;
    }
    return previousView;
  }
  const previousIds = Object.keys(previousLive);
  if (previousIds.length !== Object.keys(live).length) return live;
  for (const id of previousIds) {
    const next = live[id];
    if (!next || !sameForLists(previousLive[id], next)) return live;
  }
  return previousView;
}
