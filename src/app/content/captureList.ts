// What a capture view lists: the view's own captures, narrowed by the search, the time and shape choices and a chip
// or Cleanup bucket, then sorted; and which body the view shows for the result.
import type { View } from "../frame";
import {
  CLEANUP_BUCKETS,
  FILTERS,
  captureComparator,
  changedRecordIds,
  chipClassesHold,
  chipClassOf,
  CHIP_CLASSES,
  cleanupBucketLabel,
  countForFilters,
  filterChipsOfCounts,
  filterCountsOf,
  filterCountsOfClasses,
  inCleanupBucket,
  matchesFilter,
  captureSearchKey,
  idsWithMatchingRecords,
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
  type CaptureMetadata,
  type FilterCounts,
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

// Sorting under the collator is the costly step of a list: both sources together are sorted once per order, and
// every list takes its captures in that order, so a keystroke or a star re-filters the library without sorting it
// again; in the last-viewed order a capture that was viewed is moved to its new place alone. Each sorted list keeps
// its captures' search keys beside it, made ahead in idle time (`prepareSearchKeys`) or else by the first search: a
// keystroke folds only the query.
interface Sorted {
  metadata: MetadataMap;
  list: readonly Capture[];
  /** The search keys of the list's first captures, in its order; all of them once as long as the list. */
  keys: string[];
  /** The chip classes (`chipClassOf`) of the same captures, made with their keys. */
  classes: number[];
}

const sortedSources = new WeakMap<readonly Capture[], Map<SortOrder, Sorted>>();

// More changed records than this are cheaper to take in one pass over the library.
const MAX_FOLLOWED = 256;

/** The captures whose records differ in when they were viewed; null when the maps are not related. */
function viewedBetween(from: MetadataMap, to: MetadataMap, captureById: ReadonlyMap<string, Capture>) {
  const changed = changedRecordIds(from, to);
  if (changed === null || changed.size > MAX_FOLLOWED) return null;
  const viewed: Capture[] = [];
  for (const id of changed) {
    const capture = captureById.get(id);
    if (capture && metadataOf(from, id).lastViewedAt !== metadataOf(to, id).lastViewedAt) viewed.push(capture);
  }
  return viewed;
}

/** The first place in a list in the order whose capture does not come before the capture. */
function placeIn(list: readonly Capture[], capture: Capture, compare: (a: Capture, b: Capture) => number): number {
  let low = 0;
  let high = list.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (compare(list[middle], capture) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** The sorted sources with the viewed captures moved from their place under one map to their place under another. */
function movedSorted(known: Sorted, viewed: readonly Capture[], metadata: MetadataMap): Sorted {
  const before = captureComparator("lastViewed", known.metadata);
  const after = captureComparator("lastViewed", metadata);
  const list = known.list.slice();
  // Keys made part of the way are made again from the start rather than followed.
  const complete = known.keys.length === known.list.length;
  const keys = complete ? known.keys.slice() : null;
  const classes = complete ? known.classes.slice() : null;
  // Out first, then in: the captures left are in the order under both maps.
  for (const capture of viewed) {
    const at = placeIn(list, capture, before);
    if (list[at] !== capture) continue;
    list.splice(at, 1);
    keys?.splice(at, 1);
    classes?.splice(at, 1);
  }
  for (const capture of viewed) {
    const at = placeIn(list, capture, after);
    list.splice(at, 0, capture);
    keys?.splice(at, 0, captureSearchKey(capture));
    classes?.splice(at, 0, chipClassOf(capture));
  }
  return { metadata, list, keys: keys ?? [], classes: classes ?? [] };
}

function sortedAll(sources: Sources, order: SortOrder): Sorted {
  const { all, metadata } = sources;
  let byOrder = sortedSources.get(all);
  if (!byOrder) {
    byOrder = new Map();
    sortedSources.set(all, byOrder);
  }
  const known = byOrder.get(order);
  if (known && (order !== "lastViewed" || known.metadata === metadata)) return known;
  const viewed = known ? viewedBetween(known.metadata, metadata, sources.captureById) : null;
  const sorted =
    known && viewed
      ? movedSorted(known, viewed, metadata)
      : { metadata, list: sortCaptures(all, order, metadata), keys: [], classes: [] };
  byOrder.set(order, sorted);
  return sorted;
}

// Keys made between two looks at the clock: a few hundred take well under a millisecond.
const KEYS_PER_LOOK = 256;

/** Makes the sorted captures' search keys from where they stand, while `hasTime` allows; true once all are made. */
function fillKeys(sorted: Sorted, hasTime: () => boolean = () => true): boolean {
  const { list, keys, classes } = sorted;
  while (keys.length < list.length) {
    if (keys.length % KEYS_PER_LOOK === 0 && !hasTime()) return false;
    const capture = list[keys.length];
    keys.push(captureSearchKey(capture));
    classes.push(chipClassOf(capture));
  }
  return true;
}

/**
 * Makes the search keys of both sources (`Sources.all`) in the order ahead of a search, while `hasTime` allows, so that the first
 * letter typed into a large library only filters. True once they are all made or there is no sorted list to key.
 */
export function prepareSearchKeys(all: readonly Capture[], order: SortOrder, hasTime: () => boolean): boolean {
  const sorted = sortedSources.get(all)?.get(order);
  return !sorted || fillKeys(sorted, hasTime);
}

function ranksIn(list: readonly Capture[]): Map<Capture, number> {
  return new Map(list.map((capture, index) => [capture, index]));
}

const sourceRanks = new WeakMap<readonly Capture[], Map<Capture, number>>();
const sectionMembers = new WeakMap<readonly Capture[], Set<Capture>>();

/** Made once per list and kept while the list lives. */
function keptFor<T>(cache: WeakMap<readonly Capture[], T>, list: readonly Capture[], make: () => T): T {
  let value = cache.get(list);
  if (value === undefined) {
    value = make();
    cache.set(list, value);
  }
  return value;
}

/**
 * The section's captures in the order that match the query and the test, taken from the sorted sources; `sorted` is
 * false when the section was not part of both sources and was sorted on its own. This pass runs at every letter
 * typed, over the whole library: the records are searched once, by their own few entries, not once per capture, and
 * the chip counts of the matches are tallied by their classes on the way where no record chooses a kind; else null.
 */
function orderedMatches(
  section: readonly Capture[],
  sources: Sources,
  order: SortOrder,
  needle: string,
  test: ((capture: Capture) => boolean) | null,
): { matches: Capture[]; sorted: boolean; counts: FilterCounts | null } {
  const { metadata } = sources;
  const sorted = sortedAll(sources, order);
  const members = section === sources.all ? null : keptFor(sectionMembers, section, () => new Set(section));
  if (needle !== "") fillKeys(sorted);
  const keys = needle === "" ? null : sorted.keys;
  const hits = keys === null ? null : idsWithMatchingRecords(metadata, needle);
  const recordsMatch = hits !== null && hits.size > 0;
  const { list, classes } = sorted;
  const tally = classes.length === list.length && chipClassesHold(metadata) ? new Uint32Array(CHIP_CLASSES) : null;
  const counts = () => (tally === null ? null : filterCountsOfClasses(tally));
  // Nothing narrows the whole library: it is the sorted list itself, as when a search is cleared.
  if (members === null && keys === null && test === null) {
    if (tally !== null) for (const chipClass of classes) tally[chipClass] += 1;
    return { matches: list.slice(), sorted: true, counts: counts() };
  }
  const matches: Capture[] = [];
  let taken = 0;
  for (let index = 0; index < list.length; index += 1) {
    const capture = list[index];
    if (members !== null && !members.has(capture)) continue;
    taken += 1;
    if (keys !== null && !keys[index].includes(needle) && !(recordsMatch && hits.has(capture.id))) continue;
    if (test !== null && !test(capture)) continue;
    matches.push(capture);
    if (tally !== null) tally[classes[index]] += 1;
  }
  if (members === null || taken === members.size) return { matches, sorted: true, counts: counts() };
  // A section is always part of both sources; should one not be, it is sorted and searched on its own.
  const alone = sortCaptures(section, order, metadata).filter(
    (capture) =>
      matchesSearchKey(captureSearchKey(capture), metadataOf(metadata, capture.id), needle) &&
      (test === null || test(capture)),
  );
  return { matches: alone, sorted: false, counts: null };
}

/** The time and shape choices, where the view offers them and one is made: what no record changes; null for none. */
function plainTestOf(input: CaptureListInput): ((capture: Capture) => boolean) | null {
  const { view, refinement, now } = input;
  if (!offersTimeAndShape(view) || (refinement.time === null && refinement.shape === null)) return null;
  return (capture) =>
    (refinement.time === null || timeGroupOf(capture.capturedAt, now, input.weekStart) === refinement.time) &&
    (refinement.shape === null || matchesShape(capture, refinement.shape));
}

/** A list with its inputs and what a change of a few records needs to follow it capture by capture. */
export interface CaptureListMemory {
  input: CaptureListInput;
  result: CaptureListResult;
  /** The counts behind the filter chips; null in Cleanup, whose buckets no record changes. */
  counts: FilterCounts | null;
  /** False when the list was not taken from the sorted sources, so positions in them do not apply. */
  followable: boolean;
}

function listMemoryOf(input: CaptureListInput): CaptureListMemory {
  const { view, sources, refinement, now } = input;
  const section = sectionListOf(view, sources, now);
  if (section === null) {
    return {
      input,
      result: { section, refined: [], chips: [], selectedChip: refinement.filter, list: [] },
      counts: null,
      followable: true,
    };
  }
  const { metadata } = sources;
  const needle = searchForm(input.search);
  const byTimeAndShape = plainTestOf(input);
  const {
    matches: refined,
    sorted,
    counts: tallied,
  } = orderedMatches(section, sources, input.sort, needle, byTimeAndShape);

  if (isCleanup(view)) {
    // The bucket counts ignore the search, so they stay put while the user types.
    const unsearched = byTimeAndShape === null ? section : section.filter(byTimeAndShape);
    const chips = CLEANUP_BUCKETS.map((bucket) => ({
      id: bucket,
      label: cleanupBucketLabel(bucket),
      count: unsearched.filter((capture) => inCleanupBucket(capture, bucket, now, input.largeFileThreshold)).length,
    }));
    const bucketed = refined.filter((capture) => inCleanupBucket(capture, input.bucket, now, input.largeFileThreshold));
    return {
      input,
      result: { section, refined: bucketed, chips, selectedChip: input.bucket, list: bucketed },
      counts: null,
      followable: sorted,
    };
  }

  const counts = tallied ?? filterCountsOf(refined, metadata);
  const filtered =
    refinement.filter === "all"
      ? refined
      : refined.filter((capture) => matchesFilter(capture, metadataOf(metadata, capture.id), refinement.filter));
  return {
    input,
    result: {
      section,
      refined,
      chips: chipsOf(counts, refinement.filter),
      selectedChip: refinement.filter,
      list: filtered,
    },
    counts,
    followable: sorted,
  };
}

function chipsOf(counts: FilterCounts, current: CaptureFilter): ChipModel[] {
  return filterChipsOfCounts(counts, current).map((chip) => ({
    id: chip.filter,
    label: chip.label,
    count: chip.count,
  }));
}

export function buildCaptureList(input: CaptureListInput): CaptureListResult {
  return listMemoryOf(input).result;
}

function sameRefinement(a: Refinement, b: Refinement): boolean {
  return a.key === b.key && a.filter === b.filter && a.time === b.time && a.shape === b.shape;
}

/** Everything but the records the same: the refinement by its fields, the rest by identity. */
export function sameButRecords(a: CaptureListInput, b: CaptureListInput): boolean {
  const from = a.sources;
  const to = b.sources;
  return (
    a.view === b.view &&
    a.search === b.search &&
    sameRefinement(a.refinement, b.refinement) &&
    a.bucket === b.bucket &&
    a.sort === b.sort &&
    a.now === b.now &&
    a.weekStart === b.weekStart &&
    a.largeFileThreshold === b.largeFileThreshold &&
    from.glimbra === to.glimbra &&
    from.all === to.all &&
    from.screenshots === to.screenshots &&
    from.collections === to.collections &&
    from.captureById === to.captureById
  );
}

/** A copy of the list without the capture, found by its place in the list's order. */
function withoutCapture(list: readonly Capture[], capture: Capture, compare: (a: Capture, b: Capture) => number) {
  const at = placeIn(list, capture, compare);
  if (list[at] !== capture) return list;
  const next = list.slice();
  next.splice(at, 1);
  return next;
}

/** A copy of the list with the capture at its place in the list's order. */
function withCaptureIn(list: readonly Capture[], capture: Capture, compare: (a: Capture, b: Capture) => number) {
  const at = placeIn(list, capture, compare);
  const next = list.slice();
  next.splice(at, 0, capture);
  return next;
}

/** Whether a capture belongs to the view's section with this record. */
function sectionTestOf(
  view: View,
  section: readonly Capture[],
): (capture: Capture, record: CaptureMetadata) => boolean {
  switch (view.kind) {
    case "favorites":
      return (_capture, record) => record.isFavorite;
    case "source":
      return (capture, record) => sourceKeyOf(capture, record) === view.key;
    default: {
      // Every other section is made without the records: a capture stays in it or out of it.
      const members = keptFor(sectionMembers, section, () => new Set(section));
      return (capture) => members.has(capture);
    }
  }
}

interface Move {
  capture: Capture;
  from: boolean;
  to: boolean;
}

/** The list with the captures that left it taken out by the order before, then those that came put in by the order after. */
function moved(
  list: readonly Capture[],
  moves: readonly Move[],
  before: (a: Capture, b: Capture) => number,
  after: (a: Capture, b: Capture) => number,
): readonly Capture[] {
  let next = list;
  for (const move of moves) if (move.from) next = withoutCapture(next, move.capture, before);
  for (const move of moves) if (move.to) next = withCaptureIn(next, move.capture, after);
  return next;
}

/**
 * The list after the records of a few captures changed, from the one before: each such capture's place in the
 * section, the list and the chip counts is worked out from its old and its new record, and nothing else is looked
 * at. Null when the change cannot be followed so.
 */
function followRecords(previous: CaptureListMemory, input: CaptureListInput): CaptureListMemory | null {
  const { result } = previous;
  const before = previous.input.sources.metadata;
  const { view, sources, refinement } = input;
  const after = sources.metadata;
  const changed = changedRecordIds(before, after);
  if (changed === null || changed.size > MAX_FOLLOWED) return null;
  if (result.section === null) return { ...previous, input };
  // Keeps the sorted sources in step, so the next search takes its captures from them without sorting.
  sortedAll(sources, input.sort);
  const allRanks = keptFor(sourceRanks, sources.all, () => ranksIn(sources.all));
  const bySource = (a: Capture, b: Capture) => (allRanks.get(a) ?? -1) - (allRanks.get(b) ?? -1);
  const orderBefore = captureComparator(input.sort, before);
  const orderAfter = captureComparator(input.sort, after);
  const needle = searchForm(input.search);
  const plainTest = plainTestOf(input);
  const cleanup = isCleanup(view);
  const inSection = sectionTestOf(view, result.section);
  const listsAll = cleanup || refinement.filter === "all";
  const counts = previous.counts ? { ...previous.counts } : null;
  let countsMoved = false;
  const sectionMoves: Move[] = [];
  const refinedMoves: Move[] = [];
  const listMoves: Move[] = [];
  for (const id of changed) {
    const capture = sources.captureById.get(id);
    if (!capture) continue;
    const old = metadataOf(before, id);
    const next = metadataOf(after, id);
    const wasMember = inSection(capture, old);
    const isMember = inSection(capture, next);
    if (wasMember !== isMember) sectionMoves.push({ capture, from: wasMember, to: isMember });
    const plain =
      (plainTest === null || plainTest(capture)) &&
      (!cleanup || inCleanupBucket(capture, input.bucket, input.now, input.largeFileThreshold));
    const key = needle === "" ? "" : captureSearchKey(capture);
    const wasRefined = wasMember && plain && matchesSearchKey(key, old, needle);
    const isRefined = isMember && plain && matchesSearchKey(key, next, needle);
    // A capture viewed in the last-viewed order moves even when it stays in the list.
    const viewed = input.sort === "lastViewed" && old.lastViewedAt !== next.lastViewedAt;
    if (wasRefined !== isRefined || (viewed && isRefined)) {
      refinedMoves.push({ capture, from: wasRefined, to: isRefined });
    }
    if (counts && (wasRefined || isRefined)) {
      if (wasRefined) countForFilters(counts, capture, old, -1);
      if (isRefined) countForFilters(counts, capture, next);
      countsMoved = true;
    }
    if (listsAll) continue;
    const wasListed = wasRefined && matchesFilter(capture, old, refinement.filter);
    const isListed = isRefined && matchesFilter(capture, next, refinement.filter);
    if (wasListed !== isListed || (viewed && isListed)) listMoves.push({ capture, from: wasListed, to: isListed });
  }
  const section = moved(result.section, sectionMoves, bySource, bySource);
  const refined = moved(result.refined, refinedMoves, orderBefore, orderAfter);
  const list = listsAll ? refined : moved(result.list, listMoves, orderBefore, orderAfter);
  const chips =
    counts && countsMoved && FILTERS.some((filter) => counts[filter] !== previous.counts?.[filter])
      ? chipsOf(counts, refinement.filter)
      : result.chips;
  return {
    input,
    result: { ...result, section, refined, chips, list: list as Capture[] },
    counts,
    followable: true,
  };
}

/**
 * The list for the input, from the one before it: a change of a few records alone is followed capture by capture;
 * anything else (another view, search, order or snapshot) builds the list anew.
 */
export function nextCaptureList(previous: CaptureListMemory | null, input: CaptureListInput): CaptureListMemory {
  if (previous && sameButRecords(previous.input, input)) {
    if (previous.input.sources.metadata === input.sources.metadata) return previous;
    const followed = previous.followable ? followRecords(previous, input) : null;
    if (followed) return followed;
  }
  return listMemoryOf(input);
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
