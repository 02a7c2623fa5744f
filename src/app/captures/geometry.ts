// Where cards and rows sit on their canvases, which of them exist in the page, and how far to scroll to show one.

export type GridMode = "grid" | "largeGrid";

export const GRID_GAP = 18;
export const GRID_MARGIN = 24;
export const MIN_CARD_WIDTH: Readonly<Record<GridMode, number>> = { grid: 200, largeGrid: 420 };
/** Rows kept in the page beyond each edge of the visible area. */
export const GRID_OVERSCAN = 2;
export const LIST_ROW_HEIGHT = 40;
export const LIST_HEADER_HEIGHT = 28;
export const LIST_OVERSCAN = 8;

export interface Viewport {
  width: number;
  height: number;
  scrollTop: number;
}

export interface GridLayout {
  columns: number;
  cardWidth: number;
  cardHeight: number;
  pitch: number;
  rows: number;
  canvasHeight: number;
  /** The rendered rows, inclusive; empty when first > last. */
  firstRow: number;
  lastRow: number;
}

export function gridColumns(width: number, mode: GridMode): number {
  const inner = width - 2 * GRID_MARGIN;
  if (inner <= 0) return 1;
  return Math.max(1, Math.floor((inner + GRID_GAP) / (MIN_CARD_WIDTH[mode] + GRID_GAP)));
}

export function gridLayout(count: number, viewport: Viewport, mode: GridMode): GridLayout {
  const { width, height, scrollTop } = viewport;
  const columns = gridColumns(width, mode);
  const cardWidth = Math.max(0, (width - 2 * GRID_MARGIN - GRID_GAP * (columns - 1)) / columns);
  // The thumbnail keeps 16:11 inside the card's 8 px padding; the title, detail and footer lines take 73 px.
  const cardHeight = 9 + ((cardWidth - 16) * 11) / 16 + 73;
  const pitch = cardHeight + GRID_GAP;
  const rows = Math.ceil(count / columns);
  const canvasHeight = rows === 0 ? 0 : 2 * GRID_MARGIN + rows * pitch - GRID_GAP;
  let firstRow = 0;
  let lastRow = -1;
  if (width > 0 && rows > 0) {
    firstRow = Math.max(0, Math.floor((scrollTop - GRID_MARGIN) / pitch) - GRID_OVERSCAN);
    lastRow = Math.min(rows - 1, Math.ceil((scrollTop + height - GRID_MARGIN) / pitch) + GRID_OVERSCAN);
  }
  return { columns, cardWidth, cardHeight, pitch, rows, canvasHeight, firstRow, lastRow };
}

export function cardPosition(index: number, layout: GridLayout): { x: number; y: number } {
  const row = Math.floor(index / layout.columns);
  const column = index % layout.columns;
  return { x: GRID_MARGIN + column * (layout.cardWidth + GRID_GAP), y: GRID_MARGIN + row * layout.pitch };
}

/** The scroll position that shows the card, or null when it is already in view. */
export function gridRevealTop(
  index: number,
  layout: GridLayout,
  scrollTop: number,
  clientHeight: number,
): number | null {
  const top = GRID_MARGIN + Math.floor(index / layout.columns) * layout.pitch;
  if (top < scrollTop) return top - GRID_MARGIN;
  if (top + layout.cardHeight > scrollTop + clientHeight) return top + layout.cardHeight - clientHeight + GRID_MARGIN;
  return null;
}

/**
 * How many row elements the list keeps for a viewport this tall: at least the rows in view and `LIST_OVERSCAN` on
 * either side wherever it is scrolled, and even, so that a slot (an index modulo this count) holds rows of one parity.
 */
export function listSlotCount(height: number): number {
  const most = Math.ceil(Math.max(0, height) / LIST_ROW_HEIGHT) + 2 * LIST_OVERSCAN + 2;
  return most + (most % 2);
}

/**
 * The rendered rows, inclusive: the rows in view and at least `LIST_OVERSCAN` on either side, always as many as the
 * slots (or all rows), so that every row element has a row at every scroll position.
 */
export function listRange(count: number, viewport: Viewport): { first: number; last: number } {
  if (count === 0) return { first: 0, last: -1 };
  const slots = listSlotCount(viewport.height);
  const first = Math.max(0, Math.min(Math.floor(viewport.scrollTop / LIST_ROW_HEIGHT) - LIST_OVERSCAN, count - slots));
  return { first, last: Math.min(count - 1, first + slots - 1) };
}

/** The scroll position that shows the row below the sticky header, or null when it is in view. */
export function listRevealTop(index: number, scrollTop: number, clientHeight: number): number | null {
  const top = LIST_ROW_HEIGHT * index;
  const visible = clientHeight - LIST_HEADER_HEIGHT;
  if (top < scrollTop) return top;
  if (top + LIST_ROW_HEIGHT > scrollTop + visible) return top + LIST_ROW_HEIGHT - visible;
  return null;
}
