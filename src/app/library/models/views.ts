// What narrows and orders a capture list: kind and format chips, time groups, shapes, search, sort orders, the
// Cleanup buckets and keyboard steps through a grid.
import { t } from "../../i18n";
import type { Capture, CaptureKind, CaptureMetadata, MetadataMap } from "../types";
import { captureKindOf } from "./describe";
import { defaultMetadata } from "./metadata";
import { hostOf } from "./sources";
import { compareCodeUnits, foldForSearch, nameCollator, searchForm } from "./text";

export const FILTERS = ["all", "desktop", "mobile", "selectedArea", "png", "jpg", "pdf"] as const;
export type CaptureFilter = (typeof FILTERS)[number];

export function filterLabel(filter: CaptureFilter): string {
  switch (filter) {
    case "png":
      return "PNG";
    case "jpg":
      return "JPEG";
    case "pdf":
      return "PDF";
    default:
      return t(`content.filter.${filter}`);
  }
}

export function matchesFilter(capture: Capture, metadata: CaptureMetadata, filter: CaptureFilter): boolean {
  switch (filter) {
    case "all":
      return true;
    case "png":
      return capture.format === "png";
    case "jpg":
      return capture.format === "jpeg";
    case "pdf":
      return capture.format === "pdf";
    default:
      return captureKindOf(capture, metadata) === filter;
  }
}

export interface FilterChip {
  filter: CaptureFilter;
  label: string;
  count: number;
}

export type FilterCounts = Record<CaptureFilter, number>;

/** Adds one capture to the chip counts, or with a step of -1 takes it out again. */
export function countForFilters(counts: FilterCounts, capture: Capture, metadata: CaptureMetadata, step = 1): void {
  counts.all += step;
  const kind = captureKindOf(capture, metadata);
  if (kind) counts[kind] += step;
  counts[capture.format === "jpeg" ? "jpg" : capture.format] += step;
}

const chosenKindsByMap = new WeakMap<MetadataMap, ReadonlyMap<string, CaptureKind>>();

/** The kinds the user chose, by capture id: the only part of a record the chip counts read. */
function chosenKinds(metadata: MetadataMap): ReadonlyMap<string, CaptureKind> {
  let kinds = chosenKindsByMap.get(metadata);
  if (!kinds) {
    const found = new Map<string, CaptureKind>();
    for (const [id, record] of Object.entries(metadata)) if (record.kind) found.set(id, record.kind);
    kinds = found;
    chosenKindsByMap.set(metadata, kinds);
  }
  return kinds;
}

// Runs at every letter typed over what the search leaves, up to the whole library: a lookup of each capture's record
// in a map of tens of thousands costs more than the rest of the count, so only the few chosen kinds are looked up.
export function filterCountsOf(captures: readonly Capture[], metadata: MetadataMap): FilterCounts {
  const chosen = chosenKinds(metadata);
  const anyChosen = chosen.size > 0;
  // Plain counters: a count kept under a computed key costs a keyed store per capture.
  let desktop = 0;
  let mobile = 0;
  let selectedArea = 0;
  let png = 0;
  let jpg = 0;
  let pdf = 0;
  for (const capture of captures) {
    const kind = (anyChosen ? chosen.get(capture.id) : undefined) ?? capture.inferredKind;
    if (kind === "desktop") desktop += 1;
    else if (kind === "mobile") mobile += 1;
    else if (kind === "selectedArea") selectedArea += 1;
    if (capture.format === "png") png += 1;
    else if (capture.format === "jpeg") jpg += 1;
    else if (capture.format === "pdf") pdf += 1;
  }
  return { all: captures.length, desktop, mobile, selectedArea, png, jpg, pdf };
}

const CLASS_KINDS = [null, "desktop", "mobile", "selectedArea"] as const;
const CLASS_FORMATS = ["png", "jpeg", "pdf"] as const;
/** How many chip classes there are: a capture's class is below this. */
export const CHIP_CLASSES = CLASS_KINDS.length * 4;

/**
 * The capture's class for the chip counts without a chosen kind: its inferred kind and its format in one small number,
 * so that a list kept in step with the library counts its chips from plain numbers.
 */
export function chipClassOf(capture: Capture): number {
  const format = CLASS_FORMATS.indexOf(capture.format);
  return CLASS_KINDS.indexOf(capture.inferredKind ?? null) * 4 + (format < 0 ? 3 : format);
}

/** Whether the chip classes count the captures under these records: no record chooses a kind. */
export function chipClassesHold(metadata: MetadataMap): boolean {
  return chosenKinds(metadata).size === 0;
}

/** The chip counts of captures counted by class (`chipClassOf`), where `chipClassesHold`. */
export function filterCountsOfClasses(classes: ArrayLike<number>): FilterCounts {
  const counts: FilterCounts = { all: 0, desktop: 0, mobile: 0, selectedArea: 0, png: 0, jpg: 0, pdf: 0 };
  for (let chipClass = 0; chipClass < CHIP_CLASSES; chipClass += 1) {
    const count = classes[chipClass];
    const kind = CLASS_KINDS[chipClass >> 2];
    const format = CLASS_FORMATS[chipClass & 3] as (typeof CLASS_FORMATS)[number] | undefined;
    counts.all += count;
    if (kind) counts[kind] += count;
    if (format) counts[format === "jpeg" ? "jpg" : format] += count;
  }
  return counts;
}

/** The chips of the counts in their fixed order; the PDF chip only when there are PDFs or it is the current one. */
export function filterChipsOfCounts(counts: FilterCounts, current: CaptureFilter): FilterChip[] {
  return FILTERS.filter((filter) => filter !== "pdf" || counts.pdf > 0 || current === "pdf").map((filter) => ({
    filter,
    label: filterLabel(filter),
    count: counts[filter],
  }));
}

/** The chips in their fixed order with counts; the PDF chip only when there are PDFs or it is the current one. */
export function filterChipsOf(
  captures: readonly Capture[],
  metadata: MetadataMap,
  current: CaptureFilter,
): FilterChip[] {
  return filterChipsOfCounts(filterCountsOf(captures, metadata), current);
}

export const TIME_GROUPS = ["today", "yesterday", "thisWeek", "thisMonth", "older"] as const;
export type TimeGroup = (typeof TIME_GROUPS)[number];

interface WeekInfoLocale {
  getWeekInfo?: () => { firstDay?: number };
  weekInfo?: { firstDay?: number };
}

/** The locale's first day of the week, Sunday 0 to Saturday 6; Monday when the browser cannot say. */
export function firstDayOfWeek(tag: string = typeof navigator === "undefined" ? "en" : navigator.language): number {
  try {
    const locale = new Intl.Locale(tag) as Intl.Locale & WeekInfoLocale;
    const firstDay = locale.getWeekInfo?.().firstDay ?? locale.weekInfo?.firstDay;
    if (typeof firstDay === "number" && Number.isInteger(firstDay)) return firstDay % 7;
  } catch {
    // An unreadable language tag gives the fallback below.
  }
  return 1;
}

/** The time group of a moment, in local calendar days (a day across a clock change is still one day). */
export function timeGroupOf(time: number, now: number, weekStart: number = firstDayOfWeek()): TimeGroup {
  const today = new Date(now);
  const year = today.getFullYear();
  const month = today.getMonth();
  const day = today.getDate();
  if (time >= new Date(year, month, day).getTime()) return "today";
  if (time >= new Date(year, month, day - 1).getTime()) return "yesterday";
  const back = (today.getDay() - weekStart + 7) % 7;
  if (time >= new Date(year, month, day - back).getTime()) return "thisWeek";
  if (time >= new Date(year, month, 1).getTime()) return "thisMonth";
  return "older";
}

export function timeGroupLabel(group: TimeGroup): string {
  return t(`content.time.${group}`);
}

export const SHAPES = ["landscape", "portrait", "square", "veryTall", "veryWide"] as const;
export type Shape = (typeof SHAPES)[number];

/** Independent tests of the width-to-height ratio; a capture without both sizes has no shape. */
export function matchesShape(capture: Capture, shape: Shape): boolean {
  if (!capture.pixelWidth || !capture.pixelHeight) return false;
  const ratio = capture.pixelWidth / capture.pixelHeight;
  switch (shape) {
    case "landscape":
      return ratio > 1.05;
    case "portrait":
      return ratio < 0.95;
    case "square":
      return Math.abs(ratio - 1) <= 0.05;
    case "veryTall":
      return ratio <= 0.4;
    case "veryWide":
      return ratio >= 2.5;
  }
}

export function shapeLabel(shape: Shape): string {
  return t(`content.shape.${shape}`);
}

// Between the searched texts of a key: no query typed into a search field holds it, so no match spans two texts.
const KEY_SEPARATOR = "\u0000";

/** The capture's own searched texts, folded, in one string: lists make it once per capture, not per keystroke. */
export function captureSearchKey(capture: Capture): string {
  return [capture.filename, capture.projectName, hostOf(capture.downloadedFrom), capture.embedded?.hostname]
    .flatMap((text) => (text ? [foldForSearch(text)] : []))
    .join(KEY_SEPARATOR);
}

function recordMatches(metadata: CaptureMetadata, needle: string): boolean {
  if (metadata === defaultMetadata) return false;
  const contains = (text: string) => foldForSearch(text).includes(needle);
  return (!!metadata.sourceURL && contains(metadata.sourceURL)) || metadata.tags.some(contains);
}

/** The ids whose records match a query in its search form (by a typed source address or a tag). */
export function idsWithMatchingRecords(metadata: MetadataMap, needle: string): Set<string> {
  const ids = new Set<string>();
  for (const [id, record] of Object.entries(metadata)) if (recordMatches(record, needle)) ids.add(id);
  return ids;
}

/** Whether a capture with this search key and record matches a query in its search form; "" matches everything. */
export function matchesSearchKey(key: string, metadata: CaptureMetadata, needle: string): boolean {
  return needle === "" || key.includes(needle) || recordMatches(metadata, needle);
}

/** Name, project, typed source address, download host, embedded host and tags; not notes or page addresses. */
export function matchesSearch(capture: Capture, metadata: CaptureMetadata, query: string): boolean {
  const needle = searchForm(query);
  return needle === "" || matchesSearchKey(captureSearchKey(capture), metadata, needle);
}

export const SORT_ORDERS = ["newest", "oldest", "name", "size", "lastViewed"] as const;
export type SortOrder = (typeof SORT_ORDERS)[number];

export function sortLabel(order: SortOrder): string {
  return t(`content.sort.${order}`);
}

/** File names under the shared collator, then ids: the order of captures that compare equal otherwise. */
export function compareByName(a: Capture, b: Capture): number {
  return nameCollator.compare(a.filename, b.filename) || compareCodeUnits(a.id, b.id);
}

/** How two captures compare in the order; a capture never viewed comes after every viewed one. */
export function captureComparator(order: SortOrder, metadata: MetadataMap): (a: Capture, b: Capture) => number {
  switch (order) {
    case "newest":
      return (a, b) => b.capturedAt - a.capturedAt || compareByName(a, b);
    case "oldest":
      return (a, b) => a.capturedAt - b.capturedAt || compareByName(a, b);
    case "name":
      return compareByName;
    case "size":
      return (a, b) => b.fileSize - a.fileSize || compareByName(a, b);
    case "lastViewed": {
      const viewed = (capture: Capture) => (metadata[capture.id] ?? defaultMetadata).lastViewedAt ?? -Infinity;
      return (a, b) => {
        const left = viewed(a);
        const right = viewed(b);
        return left === right ? compareByName(a, b) : right > left ? 1 : -1;
      };
    }
  }
}

/** A new list in the order. */
export function sortCaptures(captures: readonly Capture[], order: SortOrder, metadata: MetadataMap): Capture[] {
  return [...captures].sort(captureComparator(order, metadata));
}

/** The index a key moves the focus to in a grid, or null: no wrap, and nothing for other keys. */
export function navigationTarget(key: string, index: number, count: number, columns: number): number | null {
  if (count <= 0) return null;
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  let step: number;
  switch (key) {
    case "ArrowLeft":
      if (columns <= 1) return null;
      step = -1;
      break;
    case "ArrowRight":
      if (columns <= 1) return null;
      step = 1;
      break;
    case "ArrowUp":
      step = -columns;
      break;
    case "ArrowDown":
      step = columns;
      break;
    default:
      return null;
  }
  if (index < 0) return 0;
  const target = index + step;
  return target >= 0 && target < count ? target : null;
}

/** Where focus goes when a closing dialog has nowhere to return. */
export const CAPTURE_CONTAINER_SELECTOR = ".capture-grid, .capture-list, .duplicates";

export const CLEANUP_BUCKETS = ["olderThan30", "olderThan90", "largeFiles", "recentlyAdded"] as const;
export type CleanupBucket = (typeof CLEANUP_BUCKETS)[number];
export const FIRST_CLEANUP_BUCKET: CleanupBucket = "olderThan90";

const DAY_MS = 86_400_000;
const LARGE_FILE_FLOOR = 5_000_000;

export function cleanupBucketLabel(bucket: CleanupBucket): string {
  return t(`content.cleanup.${bucket}`);
}

export function inCleanupBucket(capture: Capture, bucket: CleanupBucket, now: number, threshold: number): boolean {
  switch (bucket) {
    case "olderThan30":
      return capture.capturedAt < now - 30 * DAY_MS;
    case "olderThan90":
      return capture.capturedAt < now - 90 * DAY_MS;
    case "largeFiles":
      return capture.fileSize >= threshold;
    case "recentlyAdded":
      return capture.capturedAt > now - 2 * DAY_MS;
  }
}

/** The captures of one bucket, in the list's order. */
export function cleanupBucketOf(
  captures: readonly Capture[],
  bucket: CleanupBucket,
  now: number,
  threshold: number,
): Capture[] {
  return captures.filter((capture) => inCleanupBucket(capture, bucket, now, threshold));
}

/** Three times the median file size (the upper middle for an even count), but never under 5,000,000 bytes. */
export function largeFileThreshold(captures: readonly Capture[]): number {
  if (captures.length === 0) return LARGE_FILE_FLOOR;
  const sizes = captures.map((capture) => capture.fileSize).sort((a, b) => a - b);
  return Math.max(sizes[Math.floor(sizes.length / 2)] * 3, LARGE_FILE_FLOOR);
}
