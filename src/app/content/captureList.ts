// What a capture view lists: the view's own captures, narrowed by the search, the time and shape choices and a chip
// or Cleanup bucket, then sorted; and which body the view shows for the result.
import type { View } from "../frame";
import {
  CLEANUP_BUCKETS,
  cleanupBucketLabel,
  filterChipsOf,
  inCleanupBucket,
  matchesFilter,
  captureSearchKey,
  matchesSearchKey,
  matchesShape,
  metadataOf,
  recentsOf,
  searchForm,
  sortCaptures,
  sourceKeyOf,
  timeGroupOf,
  type Capture,
  type CaptureFilter,
  type CleanupBucket,
  type CollectionModel,
  type MetadataMap,
  type Shape,
  type SortOrder,
  type TimeGroup,
} from "../library";

export interface Refinement {
  key: string;
  filter: CaptureFilter;
  time: TimeGroup | null;
  shape: Shape | null;
}

export function defaultRefinement(key: string): Refinement {
  return { key, filter: "all", time: null, shape: null };
}

export interface Sources {
  /** The Glimbra folder's captures. */
  glimbra: readonly Capture[];
  /** Both sources: the Glimbra folder's captures, then the connected Screenshots folder's. */
  all: readonly Capture[];
  /** The connected Screenshots folder's captures; null while it is not connected. */
  screenshots: readonly Capture[] | null;
  collections: readonly CollectionModel[];
  captureById: ReadonlyMap<string, Capture>;
  metadata: MetadataMap;
}

/** The view's own captures before any narrowing; null for views that list no captures. */
export function sectionListOf(view: View, sources: Sources, now: number): readonly Capture[] | null {
  const { glimbra, all, metadata } = sources;
  switch (view.kind) {
    case "allCaptures":
      return glimbra;
    case "recents":
      return recentsOf(all, now);
    case "favorites":
      return all.filter((capture) => metadataOf(metadata, capture.id).isFavorite);
    case "screenshots":
      return sources.screenshots;
    case "project":
      return glimbra.filter((capture) => capture.projectName === view.name);
    case "collection": {
      const collection = sources.collections.find((candidate) => candidate.id === view.id);
      if (!collection) return null;
      const members: Capture[] = [];
      for (const id of collection.captureIds) {
        const capture = sources.captureById.get(id);
        if (capture) members.push(capture);
      }
      return members;
    }
    case "source":
      return all.filter((capture) => sourceKeyOf(capture, metadataOf(metadata, capture.id)) === view.key);
    case "smart":
      if (view.section === "unorganised") return all.filter((capture) => !capture.projectName);
      if (view.section === "cleanup") return all;
      return null;
    default:
      return null;
  }
}

/** Time and shape are offered only where captures of many kinds meet. */
export function offersTimeAndShape(view: View): boolean {
  return (
    view.kind === "source" || (view.kind === "smart" && (view.section === "unorganised" || view.section === "cleanup"))
  );
}

export function isCleanup(view: View): boolean {
  return view.kind === "smart" && view.section === "cleanup";
}

export interface ChipModel {
  id: string;
  label: string;
  count: number;
}

export interface CaptureListResult {
  section: readonly Capture[] | null;
  /** After the search and the time and shape choices. */
  refined: readonly Capture[];
  chips: ChipModel[];
  /** The chip that is on: the filter, or the bucket in Cleanup. */
  selectedChip: string;
  list: Capture[];
}

export interface CaptureListInput {
  view: View;
  sources: Sources;
  search: string;
  refinement: Refinement;
  bucket: CleanupBucket;
  sort: SortOrder;
  now: number;
  weekStart: number;
  largeFileThreshold: number;
}

// Sorting under the collator is the costly step of a list: both sources together are sorted once per order (and,
// for the last-viewed order, per metadata map), and every list takes its captures in that order, so a keystroke or
// a star re-filters the library without sorting it again. Each sorted list keeps its captures' search keys beside
// it, made at the first search: a keystroke folds only the query.
interface Sorted {
  metadata: MetadataMap;
  list: readonly Capture[];
  keys: string[] | null;
}

const sortedSources = new WeakMap<readonly Capture[], Map<SortOrder, Sorted>>();

function sortedAll(all: readonly Capture[], order: SortOrder, metadata: MetadataMap): Sorted {
  let byOrder = sortedSources.get(all);
  if (!byOrder) {
    byOrder = new Map();
    sortedSources.set(all, byOrder);
  }
  const known = byOrder.get(order);
  if (known && (order !== "lastViewed" || known.metadata === metadata)) return known;
  const sorted = { metadata, list: sortCaptures(all, order, metadata), keys: null };
  byOrder.set(order, sorted);
  return sorted;
}

/** The section's captures in the order that match the query and the test, taken from the sorted sources. */
function orderedMatches(
  section: readonly Capture[],
  sources: Sources,
  order: SortOrder,
  needle: string,
  test: (capture: Capture) => boolean,
): Capture[] {
  const { metadata } = sources;
  const sorted = sortedAll(sources.all, order, metadata);
  const members = section === sources.all ? null : new Set(section);
  if (needle !== "" && sorted.keys === null) sorted.keys = sorted.list.map(captureSearchKey);
  const keys = sorted.keys;
  const matches: Capture[] = [];
  let taken = 0;
  sorted.list.forEach((capture, index) => {
    if (members && !members.has(capture)) return;
    taken += 1;
    if (keys && !matchesSearchKey(keys[index], metadataOf(metadata, capture.id), needle)) return;
    if (test(capture)) matches.push(capture);
  });
  if (members === null || taken === members.size) return matches;
  // A section is always part of both sources; should one not be, it is sorted and searched on its own.
  return sortCaptures(section, order, metadata).filter(
    (capture) => matchesSearchKey(captureSearchKey(capture), metadataOf(metadata, capture.id), needle) && test(capture),
  );
}

export function buildCaptureList(input: CaptureListInput): CaptureListResult {
  const { view, sources, refinement, now } = input;
  const section = sectionListOf(view, sources, now);
  if (section === null) return { section, refined: [], chips: [], selectedChip: refinement.filter, list: [] };
  const { metadata } = sources;
  const needle = searchForm(input.search);
  const timeAndShape = offersTimeAndShape(view);
  const byTimeAndShape = (capture: Capture) =>
    !timeAndShape ||
    ((refinement.time === null || timeGroupOf(capture.capturedAt, now, input.weekStart) === refinement.time) &&
      (refinement.shape === null || matchesShape(capture, refinement.shape)));
  const refined = orderedMatches(section, sources, input.sort, needle, byTimeAndShape);

  if (isCleanup(view)) {
    // The bucket counts ignore the search, so they stay put while the user types.
    const unsearched = section.filter(byTimeAndShape);
    const chips = CLEANUP_BUCKETS.map((bucket) => ({
      id: bucket,
      label: cleanupBucketLabel(bucket),
      count: unsearched.filter((capture) => inCleanupBucket(capture, bucket, now, input.largeFileThreshold)).length,
    }));
    const bucketed = refined.filter((capture) => inCleanupBucket(capture, input.bucket, now, input.largeFileThreshold));
    return {
      section,
      refined: bucketed,
      chips,
      selectedChip: input.bucket,
      list: bucketed,
    };
  }

  const chips = filterChipsOf(refined, metadata, refinement.filter).map((chip) => ({
    id: chip.filter,
    label: chip.label,
    count: chip.count,
  }));
  const filtered =
    refinement.filter === "all"
      ? refined
      : refined.filter((capture) => matchesFilter(capture, metadataOf(metadata, capture.id), refinement.filter));
  return {
    section,
    refined,
    chips,
    selectedChip: refinement.filter,
    list: filtered,
  };
}

export type BodyState =
  | "unbuilt"
  | "failed"
  | "indexing"
  | "looking"
  | "nothing"
  | `content:${"grid" | "largeGrid" | "list"}`
  | "noResults"
  | "filtered"
  | "empty";

export interface BodyInput {
  view: View;
  result: CaptureListResult;
  search: string;
  mode: "grid" | "largeGrid" | "list";
  /** The failure is the English text when the library could not be opened. */
  library: { hasScanned: boolean; isScanning: boolean; failure?: string | null };
  /** The Screenshots source: syncing, or connected without a finished first scan. */
  screenshotsLooking: boolean;
}

/** The first rule that matches names the body. */
export function bodyStateOf({ view, result, search, mode, library, screenshotsLooking }: BodyInput): BodyState {
  const { section, refined, list } = result;
  if (section === null) return "unbuilt";
  // A library that could not be opened says so rather than indexing for ever.
  if (!library.hasScanned) return library.failure ? "failed" : "indexing";
  if (view.kind === "screenshots" && section.length === 0) return screenshotsLooking ? "looking" : "nothing";
  if (list.length > 0) return `content:${mode}`;
  if (view.kind === "allCaptures" && library.isScanning && section.length === 0) return "indexing";
  if (search.trim() !== "" && refined.length === 0 && section.length > 0) return "noResults";
  if (!isCleanup(view) && refined.length > 0) return "filtered";
  return "empty";
}
