// What the project, collection and source screens show: container items, the projects' summaries, filters and
// sorts, the card grid's geometry, the keys that move between cards, and the folder outline of a card.
import type { Icon } from "@phosphor-icons/react";
import {
  captureTotals,
  compareCodeUnits,
  foldForSearch,
  nameCollator,
  searchForm,
  type Appearance,
  type Capture,
  type CollectionModel,
  type Project,
  type SourceGroup,
} from "../library";

export type ContainerKind = "project" | "collection" | "source";

/** What a card or a row shows, whatever the kind. */
export interface ContainerItem {
  id: string;
  name: string;
  appearance: Appearance;
  /** Stands in for the appearance's icon (sources). */
  icon?: Icon;
  captureCount: number;
  totalBytes: number;
  lastUpdated: number | null;
  previews: readonly Capture[];
}

export interface ProjectSummary extends ContainerItem {
  createdAt: number;
}

export const PROJECT_LOOK: Appearance = { icon: "folder", color: "teal" };
export const COLLECTION_LOOK: Appearance = { icon: "bookmark", color: "teal" };

function newestCapturedFirst(a: Capture, b: Capture): number {
  return b.capturedAt - a.capturedAt || compareCodeUnits(a.id, b.id);
}

/** Each project with the totals, last change and three newest previews of its captures in the Glimbra folder. */
export function projectSummaries(projects: readonly Project[], captures: readonly Capture[]): ProjectSummary[] {
  const byProject = new Map<string, Capture[]>();
  for (const capture of captures) {
    if (capture.projectName === null) continue;
    const members = byProject.get(capture.projectName);
    if (members) members.push(capture);
    else byProject.set(capture.projectName, [capture]);
  }
  return projects.map((project) => {
    const members = byProject.get(project.name) ?? [];
    const { totalBytes, lastUpdated } = captureTotals(members);
    return {
      id: project.id,
      name: project.name,
      createdAt: project.createdAt,
      appearance: project.appearance ?? PROJECT_LOOK,
      captureCount: project.captureCount ?? members.length,
      totalBytes,
      lastUpdated,
      previews: [...members].sort(newestCapturedFirst).slice(0, 3),
    };
  });
}

export const PROJECT_FILTERS = ["all", "withCaptures", "empty", "recentlyActive"] as const;
export type ProjectFilter = (typeof PROJECT_FILTERS)[number];

export const RECENTLY_ACTIVE_MS = 604_800_000;

export function passesProjectFilter(summary: ProjectSummary, filter: ProjectFilter, now: number): boolean {
  switch (filter) {
    case "all":
      return true;
    case "withCaptures":
      return summary.captureCount > 0;
    case "empty":
      return summary.captureCount === 0;
    case "recentlyActive":
      return summary.lastUpdated !== null && summary.lastUpdated > now - RECENTLY_ACTIVE_MS;
  }
}

/** The chips' counts, over every project whatever the search. */
export function projectFilterCounts(summaries: readonly ProjectSummary[], now: number): Record<ProjectFilter, number> {
  const counts = { all: 0, withCaptures: 0, empty: 0, recentlyActive: 0 };
  for (const summary of summaries) {
    for (const filter of PROJECT_FILTERS) if (passesProjectFilter(summary, filter, now)) counts[filter] += 1;
  }
  return counts;
}

export const PROJECT_SORTS = ["name", "newest", "oldest", "mostCaptures", "leastCaptures"] as const;
export type ProjectSort = (typeof PROJECT_SORTS)[number];

/** A stored value outside the list (an older build, a hand edit) reads as "name". */
export function projectSortOf(stored: string | null): ProjectSort {
  return (PROJECT_SORTS as readonly string[]).includes(stored ?? "") ? (stored as ProjectSort) : "name";
}

function byName(a: ProjectSummary, b: ProjectSummary): number {
  return nameCollator.compare(a.name, b.name);
}

const COMPARERS: Readonly<Record<ProjectSort, (a: ProjectSummary, b: ProjectSummary) => number>> = {
  name: (a, b) => byName(a, b) || compareCodeUnits(a.id, b.id),
  newest: (a, b) => b.createdAt - a.createdAt || byName(a, b),
  oldest: (a, b) => a.createdAt - b.createdAt || byName(a, b),
  mostCaptures: (a, b) => b.captureCount - a.captureCount || byName(a, b),
  leastCaptures: (a, b) => a.captureCount - b.captureCount || byName(a, b),
};

/** Whether a container's name holds the trimmed search text, both lower-cased for the current locale. */
export function nameMatches(name: string, search: string): boolean {
  const needle = searchForm(search);
  return needle === "" || foldForSearch(name).includes(needle);
}

export function visibleProjects(
  summaries: readonly ProjectSummary[],
  search: string,
  filter: ProjectFilter,
  sort: ProjectSort,
  now: number,
): ProjectSummary[] {
  return summaries
    .filter((summary) => nameMatches(summary.name, search) && passesProjectFilter(summary, filter, now))
    .sort(COMPARERS[sort]);
}

export function collectionItem(model: CollectionModel): ContainerItem {
  return {
    id: model.id,
    name: model.name,
    appearance: model.appearance,
    captureCount: model.captureCount,
    totalBytes: model.totalBytes,
    lastUpdated: model.lastUpdated,
    previews: model.previews,
  };
}

export function sourceItem(group: SourceGroup, icon: Icon): ContainerItem {
  return {
    id: group.key,
    name: group.title,
    appearance: { icon: "folder", color: group.kind === "screenshots" ? "teal" : "grey" },
    icon,
    captureCount: group.captureCount,
    totalBytes: group.totalBytes,
    lastUpdated: group.lastUpdated,
    previews: group.previews,
  };
}

export type CardGridMode = "grid" | "largeGrid";

export const CARD_GAP = 18;
const CARD_MARGIN = 24;
const CARD_MIN_WIDTH: Readonly<Record<CardGridMode, number>> = { grid: 206, largeGrid: 340 };
export const CARD_TAB_HEIGHT = 33;
export const CARD_FOOTER_HEIGHT = 60;
export const CARD_PREVIEW_INSET = 7;

export interface CardGridLayout {
  columns: number;
  cardWidth: number;
  cardHeight: number;
  previewHeight: number;
}

/** Columns and card size for a container of `width` px; null while it has no width yet. */
export function cardGridLayout(width: number, mode: CardGridMode): CardGridLayout | null {
  if (width <= 0) return null;
  const inner = Math.max(0, width - 2 * CARD_MARGIN);
  const columns = Math.max(1, Math.floor((inner + CARD_GAP) / (CARD_MIN_WIDTH[mode] + CARD_GAP)));
  const cardWidth = Math.max(CARD_MIN_WIDTH.grid, (inner - CARD_GAP * (columns - 1)) / columns);
  const previewHeight = ((cardWidth - 2 * CARD_PREVIEW_INSET) * 10.5) / 16;
  return { columns, cardWidth, cardHeight: CARD_TAB_HEIGHT + previewHeight + CARD_FOOTER_HEIGHT, previewHeight };
}

/**
 * Where a key moves the focus among `count` cards laid out in `columns` (1 for the list, where left and right do
 * nothing); null for a key that does not move it.
 */
export function focusTargetIndex(
  key: string,
  index: number,
  count: number,
  columns: number,
  isList: boolean,
): number | null {
  if (count === 0) return null;
  const clamp = (value: number) => Math.min(count - 1, Math.max(0, value));
  switch (key) {
    case "ArrowLeft":
      return isList ? null : clamp(index - 1);
    case "ArrowRight":
      return isList ? null : clamp(index + 1);
    case "ArrowUp":
      return clamp(index - (isList ? 1 : columns));
    case "ArrowDown":
      return clamp(index + (isList ? 1 : columns));
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

const RADIUS = 12;
const BODY_TOP = 26;

/** The folder outline over a whole card: a tab on the left stepping down to the body's top edge. */
export function folderOutlinePath(width: number, height: number): string {
  const tab = Math.min(Math.max(0.42 * width, 74), width - 36);
  const r = RADIUS;
  const n = (value: number) => Number(value.toFixed(2));
  return [
    `M0 ${r}`,
    `A${r} ${r} 0 0 1 ${r} 0`,
    `H${n(tab - 17)}`,
    `C${n(tab - 6.5)} 0 ${n(tab - 6.5)} ${BODY_TOP} ${n(tab + 4)} ${BODY_TOP}`,
    `H${n(width - r)}`,
    `A${r} ${r} 0 0 1 ${n(width)} ${BODY_TOP + r}`,
    `V${n(height - r)}`,
    `A${r} ${r} 0 0 1 ${n(width - r)} ${n(height)}`,
    `H${r}`,
    `A${r} ${r} 0 0 1 0 ${n(height - r)}`,
    "Z",
  ].join(" ");
}
