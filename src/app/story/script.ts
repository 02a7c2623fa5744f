// Where the nine capture tiles of the welcome story stand on each page, and their pose at any moment between pages.
import { blendPages, bowedPoint, clamp, entryResponse, segmentOf } from "./motion";

/** A tile's placement on one page, in pixels from the artwork's centre. */
export interface Placement {
  x: number;
  y: number;
  /** Degrees in the picture's plane. */
  rotation: number;
  scale: number;
  opacity: number;
}

export type EdgeLight = "leading" | "trailing" | null;

export interface TileScript {
  /** Which of the seven sample pictures it shows. */
  shot: number;
  pages: readonly [Placement, Placement, Placement];
  /** Sideways curve of the path from page 1 to 2 and from page 2 to 3. */
  bows: readonly [number, number];
  /** Stacking order on pages 2 and 3. */
  depth: number;
  /** Its place in the page-1 carousel, 0 to 6 (3 is the hero in the middle). */
  slot: number | null;
  /** Where it starts from when the story appears; it enters in place without one. */
  nudge: { x: number; y: number } | null;
  /** Degrees around the vertical axis on page 2. */
  organisedTurn: number;
  edgeLight: EdgeLight;
}

export const TILE_WIDTH = 236;
export const TILE_HEIGHT = 158;
export const TILE_CHROME = 20;
export const HERO_SLOT = 3;

interface CarouselRow {
  x: number;
  scale: number;
  opacity: number;
  turn: number;
}

const CAROUSEL: readonly CarouselRow[] = [
  { x: 0, scale: 1.4875, opacity: 1, turn: 0 },
  { x: 96.25, scale: 1.2, opacity: 0.97, turn: 4 },
  { x: 170, scale: 1.025, opacity: 0.92, turn: 6 },
  { x: 232.5, scale: 0.875, opacity: 0.86, turn: 8 },
];

/** How many slots a carousel slot stands from the hero, at most 3. */
export function carouselDistance(slot: number): number {
  return Math.min(Math.abs(slot - HERO_SLOT), 3);
}

/** A carousel slot's placement on page 1: left of the hero is negative x. */
export function carouselPlacement(slot: number): Placement {
  const row = CAROUSEL[carouselDistance(slot)];
  const side = slot < HERO_SLOT ? -1 : 1;
  return { x: side * row.x, y: 0, rotation: 0, scale: row.scale, opacity: row.opacity };
}

/** A carousel slot's turn around the vertical axis: positive left of the hero. */
export function carouselTurn(slot: number): number {
  const row = CAROUSEL[carouselDistance(slot)];
  if (slot === HERO_SLOT) return 0;
  return slot < HERO_SLOT ? row.turn : -row.turn;
}

/** The library window of page 2, in pixels from its centre, and the grid its tiles fall into. */
export const STORY_WINDOW = { width: 450, height: 292, titleBar: 34, sidebar: 132 } as const;
const CONTENT = { left: -93, top: -112, width: 318, height: 258 } as const;
const GRID = { gap: 11, margin: 24, bottomInset: 16, search: 28, searchGap: 13 } as const;
export const CELL_HEIGHT = (CONTENT.height - 32 - GRID.search - GRID.searchGap - GRID.margin - GRID.gap) / 2;
export const CELL_WIDTH = (CELL_HEIGHT * TILE_WIDTH) / TILE_HEIGHT;
const GRID_WIDTH = 2 * CELL_WIDTH + GRID.gap + GRID.margin;
const GRID_HEIGHT = 2 * CELL_HEIGHT + GRID.gap + GRID.margin;
export const GRID_LEFT = CONTENT.left + (CONTENT.width - GRID_WIDTH) / 2;
export const GRID_TOP = CONTENT.top + CONTENT.height - GRID.bottomInset - GRID_HEIGHT;
/** The search box's top edge, 13 px above the grid. */
export const SEARCH_TOP = GRID_TOP - GRID.searchGap - GRID.search;

/** The centre of the grid cell at column `column`, row `row`, with a tile scaled to fill it. */
export function cellPlacement(column: number, row: number): Placement {
  return {
    x: GRID_LEFT + GRID.margin / 2 + CELL_WIDTH / 2 + (CELL_WIDTH + GRID.gap) * column,
    y: GRID_TOP + GRID.margin / 2 + CELL_HEIGHT / 2 + (CELL_HEIGHT + GRID.gap) * row,
    rotation: 0,
    scale: CELL_HEIGHT / TILE_HEIGHT,
    opacity: 1,
  };
}

function at(x: number, y: number, rotation: number, scale: number, opacity = 1): Placement {
  return { x, y, rotation, scale, opacity };
}

export const TILES: readonly TileScript[] = [
  {
    shot: 0,
    pages: [carouselPlacement(1), cellPlacement(0, 1), at(-54, -38, -6, 0.72)],
    bows: [46, -48],
    depth: 7,
    slot: 1,
    nudge: { x: 0, y: 8 },
    organisedTurn: 0,
    edgeLight: null,
  },
  {
    shot: 1,
    pages: [carouselPlacement(3), at(-318, -46, -2, 0.44), at(0, -52, -2, 0.8)],
    bows: [-54, 76],
    depth: 8,
    slot: 3,
    nudge: { x: -10, y: 0 },
    organisedTurn: -12,
    edgeLight: "trailing",
  },
  {
    shot: 2,
    pages: [carouselPlacement(6), at(318, -46, 2, 0.44), at(68, -24, 11, 0.64)],
    bows: [-70, -70],
    depth: 5,
    slot: 6,
    nudge: { x: 12, y: 0 },
    organisedTurn: 12,
    edgeLight: "leading",
  },
  {
    shot: 3,
    pages: [carouselPlacement(5), cellPlacement(0, 0), at(-68, -22, -11, 0.64)],
    bows: [40, 58],
    depth: 4,
    slot: 5,
    nudge: { x: 10, y: 0 },
    organisedTurn: 0,
    edgeLight: null,
  },
  {
    shot: 4,
    pages: [at(330, 20, 8, 0.5, 0), at(356, 12, 3, 0.36, 0.72), at(150, -10, 15, 0.6, 0)],
    bows: [18, -64],
    depth: 3,
    slot: null,
    nudge: null,
    organisedTurn: 14,
    edgeLight: "leading",
  },
  {
    shot: 5,
    pages: [carouselPlacement(2), cellPlacement(1, 1), at(54, -36, 6, 0.72)],
    bows: [-44, 44],
    depth: 6,
    slot: 2,
    nudge: { x: -8, y: 0 },
    organisedTurn: 0,
    edgeLight: null,
  },
  {
    shot: 6,
    pages: [carouselPlacement(0), cellPlacement(1, 0), at(-150, -10, -15, 0.6, 0)],
    bows: [-46, 46],
    depth: 2,
    slot: 0,
    nudge: { x: -12, y: 0 },
    organisedTurn: 0,
    edgeLight: null,
  },
  {
    shot: 0,
    pages: [at(-330, 20, -8, 0.5, 0), at(-356, 12, -3, 0.36, 0.72), at(0, -20, 0, 0.6, 0)],
    bows: [-18, 70],
    depth: 1,
    slot: null,
    nudge: null,
    organisedTurn: -14,
    edgeLight: "trailing",
  },
  {
    shot: 3,
    pages: [carouselPlacement(4), at(300, 30, 10, 0.4, 0), at(40, 0, 4, 0.5, 0)],
    bows: [20, 20],
    depth: 0.5,
    slot: 4,
    nudge: { x: 8, y: 0 },
    organisedTurn: 0,
    edgeLight: null,
  },
];

/** The tile page 2 shows as the selected capture. */
export const HIGHLIGHTED_TILE = 3;

export interface TilePose {
  x: number;
  y: number;
  rotation: number;
  scale: number;
  opacity: number;
  /** Degrees around the vertical axis. */
  turn: number;
  zIndex: number;
}

const ENTRY_STAGGER_S = 0.05;
const ENTRY_OVERSHOOT = 1.2;
const ENTRY_SCALE = 0.03;

/**
 * Tile `index` at page progress `progress` on step `step`, `clock` seconds after the artwork appeared; with reduced
 * motion the tile has already entered.
 */
export function tilePose(
  index: number,
  progress: number,
  step: number,
  clock: number,
  reducedMotion: boolean,
): TilePose {
  const tile = TILES[index];
  const { index: segment, t } = segmentOf(progress);
  const from = tile.pages[segment];
  const to = tile.pages[segment + 1];
  const point = bowedPoint(from, to, tile.bows[segment], t);
  const lerp = (a: number, b: number) => a + (b - a) * t;

  const settle = reducedMotion ? 1 : Math.min(entryResponse(clock - ENTRY_STAGGER_S * index), ENTRY_OVERSHOOT);
  const entering = 1 - clamp(settle, 0, 1);
  const nudge = tile.nudge ?? { x: 0, y: 0 };
  const scale = lerp(from.scale, to.scale) * (tile.nudge ? 1 + ENTRY_SCALE * entering : 1);

  const zIndex =
    step === 0 ? (tile.slot === null ? -10 : 10 * (20 - carouselDistance(tile.slot))) : Math.round(10 * tile.depth);
  return {
    x: point.x + nudge.x * entering,
    y: point.y + nudge.y * entering,
    rotation: lerp(from.rotation, to.rotation),
    scale,
    opacity: lerp(from.opacity, to.opacity) * clamp(settle, 0, 1),
    turn: blendPages([tile.slot === null ? 0 : carouselTurn(tile.slot), tile.organisedTurn, 0], progress),
    zIndex,
  };
}
