// Collections as the screens show them: members that still exist, with totals and previews.
import type { Appearance, Capture, Collection } from "../types";
import { foldForSearch, searchForm } from "./text";

export interface CollectionModel {
  id: string;
  name: string;
  appearance: Appearance;
  createdAt: number;
  captureIds: string[];
  captureCount: number;
  totalBytes: number;
  lastUpdated: number | null;
  previews: Capture[];
}

/** The summed file sizes of captures and their latest modification time (null for none). */
export function captureTotals(captures: readonly Capture[]): { totalBytes: number; lastUpdated: number | null } {
  let totalBytes = 0;
  let lastUpdated: number | null = null;
  for (const capture of captures) {
    totalBytes += capture.fileSize;
    if (lastUpdated === null || capture.modifiedAt > lastUpdated) lastUpdated = capture.modifiedAt;
  }
  return { totalBytes, lastUpdated };
}

export function collectionModels(
  collections: readonly Collection[],
  captureById: ReadonlyMap<string, Capture>,
): CollectionModel[] {
  return collections.map((collection) => {
    const captures: Capture[] = [];
    for (const member of collection.members) {
      const capture = captureById.get(member.captureId);
      if (capture) captures.push(capture);
    }
    const { totalBytes, lastUpdated } = captureTotals(captures);
    return {
      id: collection.id,
      name: collection.name,
      appearance: { icon: collection.icon, color: collection.color },
      createdAt: collection.createdAt,
      captureIds: captures.map((capture) => capture.id),
      captureCount: captures.length,
      totalBytes,
      lastUpdated,
      previews: captures.slice(0, 3),
    };
  });
}

export type Membership = "none" | "some" | "all";

export function membershipOf(ids: readonly string[], collection: { captureIds: readonly string[] }): Membership {
  if (ids.length === 0) return "none";
  const members = new Set(collection.captureIds);
  const inside = ids.filter((id) => members.has(id)).length;
  return inside === 0 ? "none" : inside === ids.length ? "all" : "some";
}

export function matchesCollectionSearch(collection: { name: string }, query: string): boolean {
  const needle = searchForm(query);
  return needle === "" || foldForSearch(collection.name).includes(needle);
}
